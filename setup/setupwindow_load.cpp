// Loading the set-up window: every list filled from the board layer's
// answers and the settings, the current entries chosen, then the lists
// connected, so that loading itself reaches no slot.
#include "setupwindow.h"

#include "setuplists.h"

#include <appglobals.h>
#include <boardgateway.h>
#include <felmar.h>
#include <kvqlineedit.h>
#include <mediacmdblock.h>
#include <settingsvmo.h>
#include <version.h>
#include <zivereraz.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>

#include <algorithm>

namespace {

// The one encode format this window keeps the board on; correctEncodeFormat() compares against it
// and writes it back.
constexpr uint32_t kEncodeFormat = 128;

QString translated(const char *text)
{
    // A free function has no tr() of the class, so the class name is given as context; the texts
    // are then looked up where the class's own tr() looks.
    return QCoreApplication::translate("QSetupWindow", text);
}

// Fills an empty list and makes its current entry current (none for -1).
void fill(QComboBox *combo, const setuplists::List &list)
{
    for (const setuplists::Entry &e : list.entries)
        combo->addItem(QIcon(), translated(e.text), QVariant(e.value));
    // Qt makes the first item added to an empty list current by itself, so -1 has to be set
    // explicitly or entry 0 would look chosen.
    combo->setCurrentIndex(list.current);
}

void dropDownAll(QComboBox *combo)
{
    // The popup is made tall enough to show all entries without scrolling; an empty list still
    // asks for one row.
    combo->setMaxVisibleItems(std::max(1, combo->count()));
}

} // namespace

void QSetupWindow::correctEncodeFormat()
{
    // Asks first and writes only on a difference, without a reopen. It runs at loading and again
    // before each colour format change.
    if (value(MCV_VIDEO_ENCODE_FORMAT, nullptr, nullptr) != kEncodeFormat)
        setValue(MCV_VIDEO_ENCODE_FORMAT, kEncodeFormat, false);
}

void QSetupWindow::loadSettings()
{
    // Done before any list is read, so the answers below are given with the encode format already
    // corrected.
    correctEncodeFormat();

    uint32_t mask = 0;
    // The same mask variable serves several queries in turn, so each list must be built before the
    // next value() call overwrites it.
    uint32_t answer = value(MCV_AUDIO_INPUT, &mask, nullptr);
    setuplists::List list = setuplists::audioInputs(answer, mask);
    m_audioInputValue = list.chosen;
    fill(m_audioInput, list);

    loadVideoInputs();
    m_signalFormat = value(MCV_SIGNAL_FORMAT, &mask, nullptr);
    fill(m_videoFormat, setuplists::videoFormats(mask, m_signalFormat));
    m_12GTypeValue = value(MCV_12G_TYPE, &mask, nullptr);
    fill(m_12GType, setuplists::twelveGTypes(m_12GTypeValue, mask));

    loadColourFormats();
    // Filled with a provisional choice only; loadColourSpace() below picks the real entries and
    // needs both lists filled by then.
    fill(m_primaries, setuplists::primaries(0));
    fill(m_transfer, setuplists::transfers(0));

    loadBoardTypes();
    loadBoardSelect();

    m_scan = value(MCV_SCAN_TYPE, &mask, nullptr);
    fill(m_preferredScan, setuplists::scanTypes(m_scan, mask));

    loadColourSpace();

    // m_conversion must be set before updateMode(), which decides from it which picture modes to
    // list and which value to ask for.
    m_conversion = value(MCV_CONVERSION, &mask, nullptr);
    fill(m_downConvert, setuplists::conversions(m_conversion, mask));
    updateMode();

    m_outputValue = value(MCV_OUTPUT_SELECT, nullptr, nullptr);
    fill(m_output, setuplists::outputs(m_outputValue));

    fill(m_closedCaption, setuplists::captions(intViremo("ccType", 0)));
    fill(m_audioScale, setuplists::audioScales(intViremo("audioScaleType", 0)));

    // From here on any change of a current entry reaches its slot and so the board, which is why
    // setDown() blocks signals while it refills the picture modes.
    connect(m_videoInput, SIGNAL(currentIndexChanged(int)), this, SLOT(setVideoInput(int)));
    connect(m_audioInput, SIGNAL(currentIndexChanged(int)), this, SLOT(setAudioInput(int)));
    connect(m_videoFormat, SIGNAL(currentIndexChanged(int)), this, SLOT(setSigForm(int)));
    connect(m_12GType, SIGNAL(currentIndexChanged(int)), this, SLOT(set12GType(int)));
    connect(m_colorFormat, SIGNAL(currentIndexChanged(int)), this, SLOT(setColorFormat(int)));
    connect(m_primaries, SIGNAL(currentIndexChanged(int)), this, SLOT(setColorSpace(int)));
    connect(m_transfer, SIGNAL(currentIndexChanged(int)), this, SLOT(setColorTransfer(int)));
    connect(m_downConvert, SIGNAL(currentIndexChanged(int)), this, SLOT(setDown(int)));
    connect(m_pictureMode, SIGNAL(currentIndexChanged(int)), this, SLOT(setMode(int)));
    connect(m_output, SIGNAL(currentIndexChanged(int)), this, SLOT(setOutput(int)));
    connect(m_closedCaption, SIGNAL(currentIndexChanged(int)), this, SLOT(setCC(int)));
    connect(m_audioScale, SIGNAL(currentIndexChanged(int)), this, SLOT(setAudioScale(int)));
    connect(m_preferredScan, SIGNAL(currentIndexChanged(int)), this, SLOT(setScanType(int)));
    // setBoard() is overloaded; the signature written here picks the one taking an index, not the
    // one taking a name.
    connect(m_boardType, SIGNAL(currentIndexChanged(int)), this, SLOT(setBoard(int)));
    connect(m_boardSelect, SIGNAL(currentIndexChanged(int)), this, SLOT(selectBoard(int)));
    for (KVQLineEdit *edit : m_region)
        connect(edit, SIGNAL(editingFinished()), this, SLOT(setRegion()));

    const int pair = intViremo("AudioPair", 0);
    // A stored pair outside 0 to 7 falls back to the first button, which also keeps the array
    // index in range: 9 checks button 0, 7 checks the last one.
    m_pair[(pair >= 0 && pair < 8) ? pair : 0]->setChecked(true);

    MEDIACMD title = mediaCmdGet(MCV_SETUP_TITLE, MCMD_VALID_VALUECMD | MCMD_VALID_TEXT);
    SetMode(&title);
    // The text is a fixed array, so its last byte is forced to zero before it is read as a C
    // string.
    title.text[sizeof title.text - 1] = '\0';
    // Both arguments go into one arg() call, so a percent sign with a digit inside the board's
    // title is not taken for a placeholder.
    setWindowTitle(QString("%1 (%2)").arg(QString::fromLocal8Bit(title.text), versionString()));
}

void QSetupWindow::loadVideoInputs()
{
    uint32_t alphaMask = 0;
    uint32_t twelveGMask = 0;
    uint32_t inputMask = 0;
    const uint32_t alpha = value(MCV_ALPHA_CHROMA_SOURCE, &alphaMask, nullptr);
    const uint32_t twelveG = value(MCV_12G_TYPE, &twelveGMask, nullptr);
    // Only the low 28 bits are the input; the bits above are cleared because the code built next
    // puts the alpha source and the 12G type there.
    const uint32_t input = value(MCV_VIDEO_INPUT, &inputMask, nullptr) & 0x0FFFFFFF;
    // Packs three answers into one list value: 12G type at bit 31, alpha source from bit 28, input
    // below. Type 1, alpha 2 and input 5 give 0xA0000005. setVideoInput() takes the chosen code
    // apart again.
    const uint32_t code = twelveG * 0x80000000u + alpha * 0x10000000u + input;
    const setuplists::List list = setuplists::videoInputs(inputMask, alphaMask, twelveGMask, code);
    m_videoInputValue = list.chosen;
    fill(m_videoInput, list);
}

void QSetupWindow::loadColourFormats()
{
    MEDIACMD cmd = mediaCmdGet(MCV_COMPRESSION_TYPE, 0);
    SetMode(&cmd);
    const uint32_t compression = uint32_t(cmd.value);
    // The bit depth is asked only for compressions that need it to tell formats apart; otherwise
    // m_bitDepth keeps what it held, 0 at first loading.
    if (setuplists::colourFormatNeedsBitDepth(compression))
        m_bitDepth = value(MCV_BIT_DEPTH, nullptr, nullptr);
    // The current format comes from the compression, extra1 of the same answer and the bit depth,
    // so the query above must have run first.
    m_colorFormatValue = setuplists::currentColourFormat(compression, uint32_t(cmd.extra1), m_bitDepth);
    ErrOut("\n--->Color %08x %08X", m_colorFormatValue, compression);
    fill(m_colorFormat, setuplists::colourFormats(uint32_t(cmd.value2), m_colorFormatValue));
}

void QSetupWindow::loadColourSpace()
{
    // The lists show what the board decodes: its answer 0 is Auto, not the
    // stored choice of an earlier session (every start decodes by Auto).
    uint32_t transfer = 0;
    // One query gives both halves: the colour space as the result, the transfer through the
    // pointer.
    m_colorSpace = value(MCV_COLOR_SPACE, &transfer, nullptr);
    m_transferValue = transfer;
    // The position is looked up in a newly built list, so it fits the combo box only while
    // loadSettings() fills that from the same list in the same order.
    m_primaries->setCurrentIndex(setuplists::indexOf(setuplists::primaries(0).entries, m_colorSpace));
    m_transfer->setCurrentIndex(setuplists::indexOf(setuplists::transfers(0).entries, m_transferValue));
}

void QSetupWindow::loadBoardTypes()
{
    // setBoard() compares a choice with gdwBoard and ignores the type already active, so it is
    // refreshed from the board layer before the list is built.
    gdwBoard = avGetActiveBoard();
    AV_BOARD_LIST boards{};
    // Zero means success; on any other result no types are added.
    if (avGetAllBoards(&boards) == 0) {
        for (uint32_t i = 0; i < boards.count; ++i)
            AddItemData(m_boardType, tr(boards.names[i]), boards.types[i], boards.types[i] == gdwBoard);
    }
    // Called after a failed query too, which is why the structure starts zeroed. The names have
    // been turned into list texts by now.
    avReleaseAllBoards(&boards);
    dropDownAll(m_boardType);
}

void QSetupWindow::loadBoardSelect()
{
    // Stays -1 when no channel is open, and is then handed to the default list as the device.
    int32_t device = -1;
    if (g_dChanInt) {
        MEDIACMD cmd = mediaCmdGet(MCV_BOARD_SELECT, MCMD_MASK_VALUE);
        avSetMode(&g_dChanInt, &cmd);
        // An answer with text brings the device names; an empty one leads to the default list
        // below, with the answered number as the device.
        if (cmd.text[0] != '\0') {
            // The device the board runs, as it answers: the stored choice
            // ("SkipBoards") is not what runs once the input was changed
            // elsewhere, and an entry shown as current cannot be chosen.
            // None of them (a media file plays): none is current, and any
            // choice applies.
            bool running = false;
            for (const setuplists::Device &d :
                 setuplists::deviceNames(cmd.text, sizeof cmd.text, cmd.value2, cmd.value3)) {
                const bool current = int32_t(d.number) == cmd.value;
                // The name is taken by its length because it is a piece of the answer's text.
                AddItemData(m_boardSelect, QString::fromLocal8Bit(d.name, int(d.length)), d.number, current);
                running = running || current;
            }
            if (!running)
                m_boardSelect->setCurrentIndex(-1);
            dropDownAll(m_boardSelect);
            return;
        }
        device = cmd.value;
    }
    fill(m_boardSelect, setuplists::defaultDevices(device));
    dropDownAll(m_boardSelect);
}

void QSetupWindow::updateMode()
{
    // fill() appends, and this runs again on each conversion change, so the old modes must go
    // first.
    m_pictureMode->clear();
    uint32_t mode = 0;
    uint32_t mask = 0;
    const uint32_t source = setuplists::pictureModeSource(m_conversion);
    // Source 0 means this conversion has no mode value to ask for; mode and mask then stay 0.
    if (source != 0)
        mode = value(source, &mask, nullptr);
    const setuplists::List list = setuplists::pictureModes(m_conversion, mode, mask);
    m_pictureModeValue = list.chosen;
    fill(m_pictureMode, list);
}
