// The board's input: which source plays (the "Input" value under
// "HKX\Simulator", the board-select list), a still loaded in its place,
// and the frame and audio of each input frame.
#pragma once

#include "events/script.h"
#include "input/avsyncsignal.h"
#include "input/filesource.h"
#include "input/testsignal.h"
#include "spares.h"
#include "video/frame.h"

#include <mediacmd.h>
#include <zedarezadu_sim.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace felmar {

class Input {
public:
    // The frame `n` of the input on a raster; pushes the audio of every
    // frame since the last call (a bounded catch-up) to the audio side.
    // Without a signal the board has nothing to show: a black picture and
    // silence, no ancillary data, and nothing for event detection.
    InputFrame produce(uint32_t n, const VIDSIGNALRASTER &raster, int32_t timecode, bool signal = true);

    // A still in place of the input until the next live freeze or input
    // change; false (input kept) when it cannot be loaded.
    bool loadStill(const std::string &path, int width, int height);
    void dropStill();

    // The board-select list: the source names, the current one's number
    // (kNoDevice for an input it does not list, and while the chosen input
    // cannot play).
    static constexpr int kNoDevice = -1;
    std::vector<std::string> devices();
    int currentDevice();
    // Selects device n (written to the store); false for a bad number.
    bool selectDevice(int n);

    // The chosen input when it plays nothing (a media file that cannot be
    // played, an unknown name) and why; both empty while it plays. Such an
    // input is no signal. Any thread: the lock behind it is never held while
    // another is taken, so the caller may hold the board's state lock.
    struct Fault {
        std::string input, reason;
    };
    Fault fault() const;
    bool faulted() const { return m_faulted.load(); }
    // The takes of a media file's sound that came short because its decoder
    // lagged, since it opened; 0 for any other input. Any thread.
    uint64_t soundGaps() const { return m_soundGaps.load(); }

    void reset();
    // Writes the default input to the store when none is stored; called
    // where the board is opened, never from the worker that follows it.
    static void storeDefault();

private:
    void followStore();
    // A file chosen and not yet playing, opened as it is (null file for
    // none, or for one that cannot play, with the reason in why).
    struct OpenedFile {
        std::string name;
        std::unique_ptr<FileSource> file;
        std::string why;
    };
    // Opens the chosen file, when one is to be switched to, without the
    // input's lock: its first picture may take seconds to decode, and
    // nothing that reads the input waits on it meanwhile.
    OpenedFile openChosenFile(const VIDSIGNALRASTER &raster, bool signal);
    // False, with the reason in *why, when `name` cannot play; a file is
    // taken from `opened` when that holds it.
    bool switchTo(const std::string &name, const VIDSIGNALRASTER &raster, std::string *why, OpenedFile *opened);
    void setFault(Fault fault);
    FramePtr patternPicture(uint32_t n, const VIDSIGNALRASTER &raster);
    FramePtr scriptPicture(const FramePtr &input, const VIDSIGNALRASTER &raster);
    InputFrame lostSignal(uint32_t n, const VIDSIGNALRASTER &raster, int32_t timecode);
    // Pushes the audio of the frames since the last call up to n; the
    // monitored pair of what was pushed goes to *sound (null when the same
    // frame came again and nothing was pushed).
    // *fileSeconds: how far a media file's clock goes for them; its decoder
    // is waited for until `deadline` at most.
    void pushAudio(uint32_t n, const VIDSIGNALRASTER &raster, std::shared_ptr<const FrameSound> *sound,
                   double *fileSeconds, FileSource::Deadline deadline);
    // Pushes one block to the board, its monitored pair to *sound.
    void pushBlock(size_t count, unsigned channels, FrameSound *sound);

    std::mutex m_mutex;
    std::string m_wanted;   // as the store says
    std::string m_current;  // what plays
    std::string m_refused;  // a name that failed, not tried again until it changes
    Pattern m_pattern = Pattern::Bars75;
    std::unique_ptr<FileSource> m_file;
    std::unique_ptr<AvSyncSignal> m_avsync; // the A/V sync test signal plays
    FramePtr m_still;
    FramePtr m_scriptStill;          // the script's still, loaded once per path
    std::string m_scriptStillPath;
    FramePtr m_cached; // the pattern's last picture (a still pattern's only one)
    uint32_t m_cachedFrame = 0; // the frame the moving pattern's picture is of
    Spares<Frame, 3> m_spareFrames; // the moving pattern's pictures before
    bool m_haveLast = false;
    uint32_t m_lastN = 0;
    double m_fileSeconds = 0;
    std::vector<int32_t> m_audio;
    // What the simulator's script shows instead of the input, and the peak
    // of the last frame's audio that event detection measures.
    script::Now m_script;
    FramePtr m_scriptFrozen;
    FramePtr m_solid;
    FramePtr m_noSignal; // the black picture of a board without input
    int m_audioPeak = -1;
    mutable std::mutex m_faultMutex;
    Fault m_fault; // behind m_faultMutex
    std::atomic<bool> m_faulted{false};
    std::atomic<uint64_t> m_soundGaps{0};
};

} // namespace felmar
