/*
 * Test control of the board-layer simulator. The program never includes it.
 *
 * The simulated input runs on the clock of vsyncGetCurMs (libpontel): a test
 * that sets that clock, or calls felmarSimAdvanceFrames, moves the frames,
 * timecodes and frame times together.
 */
#ifndef FELMAR_SIM_H
#define FELMAR_SIM_H

#include <felmar.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The default input: 1080p at 60000/1001 frames per second. */
#define FELMAR_SIM_DEFAULT_FORMAT 0x2380B23Bu
/* Input format meaning "no signal". */
#define FELMAR_SIM_NO_SIGNAL 0xFFFFFFFFu
#define FELMAR_SIM_JOURNAL_DEFAULT 256

/* Back to the state after loading: all channels closed, defaults, no
 * scripts, empty journal, frame clock restarted at the current time; the
 * store's "Script" is read again, timed from the next opening. */
FELMAR_API void felmarSimReset(void);
/* While set, avOpen fails. */
FELMAR_API void felmarSimSetNoBoard(int noBoard);
/* The format the input carries (FELMAR_SIM_NO_SIGNAL: none). The system
 * format, which the program sets with MCV_SIGNAL_FORMAT, stays. */
FELMAR_API void felmarSimSetInputFormat(uint32_t format);

/* Journal of the blocks avSetMode received, oldest first, the last
 * `capacity` kept. received holds the block as it came (at most its size;
 * only tag and size when the tag was wrong), answer the block afterwards. */
typedef struct FELMAR_SIM_BLOCK {
    uint64_t handle;
    uint32_t receivedBytes;
    int64_t result;
    MEDIACMD received;
    MEDIACMD answer;
} FELMAR_SIM_BLOCK;

FELMAR_API size_t felmarSimJournalCount(void);
FELMAR_API int felmarSimJournalEntry(size_t index, FELMAR_SIM_BLOCK *entry);
FELMAR_API void felmarSimJournalClear(void);
FELMAR_API void felmarSimSetJournalCapacity(size_t capacity);

/* Scripted answer for one value identifier, used for every get and set of it
 * until cleared: the words named in `words` are written, validMask is ORed
 * into the block's, text is written when FELMAR_SIM_TEXT is set, and
 * avSetMode returns `result`. */
enum {
    FELMAR_SIM_AUX = 0x1,
    FELMAR_SIM_EXTRA1 = 0x2,
    FELMAR_SIM_EXTRA2 = 0x4,
    FELMAR_SIM_EXTRA3 = 0x8,
    FELMAR_SIM_INDEX = 0x10,
    FELMAR_SIM_VALUE = 0x20,
    FELMAR_SIM_VALUE2 = 0x40,
    FELMAR_SIM_VALUE3 = 0x80,
    FELMAR_SIM_TEXT = 0x100
};

typedef struct FELMAR_SIM_ANSWER {
    uint32_t words;
    int32_t aux, extra1, extra2, extra3, index, value, value2, value3;
    uint32_t validMask;
    char text[256];
    int64_t result;
} FELMAR_SIM_ANSWER;

FELMAR_API void felmarSimSetAnswer(uint32_t valueId, const FELMAR_SIM_ANSWER *answer);
FELMAR_API void felmarSimClearAnswer(uint32_t valueId);

/* Frames of the input since the clock origin, at the current clock. */
FELMAR_API uint32_t felmarSimFrameCount(void);
/* Sets libpontel's clock to the start of the frame `frames` later. */
FELMAR_API void felmarSimAdvanceFrames(uint32_t frames);

/* Feeds the board's audio as the input would: interleaved 32-bit samples
 * at 48 kHz, full scale at the type's limits, up to 16 channels. From the
 * first call until felmarSimReset the board's own source stops feeding (and
 * clearing) the audio, and what it fed before is dropped, so only the test's
 * samples are measured. */
FELMAR_API void felmarSimPushAudio(const int32_t *interleaved, size_t frames, unsigned channels);
/* Waits until the scope engine has finished the frame of the clock's
 * current moment with every setting made so far (the engine runs on its
 * own threads; a test on an injected clock settles before it reads). */
FELMAR_API void felmarSimSettle(void);

/* The latest image of a panel (0..5, or -1 for the single view), one
 * plane at a time: its size, kind (r16: 16-bit intensity, else 8-bit
 * BGRA), the trace colour of an intensity plane (0xRRGGBB), and its bytes
 * (rows top down, no padding) copied into data when capacity allows.
 * Returns the plane's size in bytes, -1 when there is no such plane. */
typedef struct FELMAR_SIM_PLANE {
    int32_t width, height;
    int32_t r16;
    uint32_t colour;
    int32_t planes; /* planes of the panel's image */
    int32_t answerWidth, answerHeight; /* the picture size a fill answers */
} FELMAR_SIM_PLANE;

FELMAR_API int64_t felmarSimPanelPlane(int32_t panel, int32_t plane, FELMAR_SIM_PLANE *info, void *data,
                                       size_t capacity);

#ifdef __cplusplus
}
#endif

#endif
