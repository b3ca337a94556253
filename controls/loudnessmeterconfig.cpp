/*
 * Builds eight rows of a format list and a mode list and moves their choices between the widgets
 * and the configuration store. Each list item carries a display text and a separate data string;
 * only the data string is stored, and on loading it is matched back to an item. A change of format
 * enables or disables the mode list beside it, also when the change comes from loading. Choices
 * left from a cancelled run stay in the widgets until reload overwrites them.
 */
#include "loudnessmeterconfig.h"

#include <zivereraz.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const char *const kMetersKey = "HKX\\Advanced\\AudioMeters";
constexpr uint32_t kReadBytes = 4096;
const QSize kDialogSize(275, 380);
constexpr int kFormatViewWidth = 265;
// First grid row below the meters: eight meters use two rows each, 0 to 15. It has to grow with
// kMeters.
constexpr int kButtonRow = 16;

struct Entry {
    const char *text;
    const char *data;
};

// "None" has to stay first: index 0 switches the mode list off, stands in for missing or unknown
// stored text, and is the entry anyMeterSetUp leaves out. The data strings are what the store
// holds, so after changing one, saved settings no longer match it.
const Entry kFormats[] = {
    {"None", "none"},
    {"5.1 Surround", "5.1"},
    {"5.1-Protools - L C R Ls Rs Lfe", "5.1-protools"},
    {"5.1-Smpte - L R C Lfe Ls Rs", "5.1-smpte"},
    {"5.1-AAC - C L R Ls Rs Lfe", "5.1-aac"},
    {"5.1-DTS -  L R Ls Rs C Lfe", "5.1-dts"},
    {"Stereo Pair 1", "stereo1"},
    {"7.1 Surround", "7.1"},
    {"7.1-Protools - L C R Lss Rss Lsr Rsr Lfe", "7.1-protools"},
    {"7.1-Smpte - L R C Lfe Lss Rss Lsr Rsr", "7.1-smpte"},
    {"7.1-EXT - L R C Lfe Lsr Rsr Lss Rss", "7.1-ext"},
    {"7.1-Dolby - L C R Ls Rs Lfe Bsl Bsr", "7.1-dolby"},
    {"Stereo Pair 2", "stereo2"},
};

const Entry kModes[] = {{"Momentary", "momentary"}, {"Short-Term", "short-term"}, {"Integrated", "integrated"}};

const char *const kStyleSheet =
    "QWidget { font-size: 14px; background-color: #3a3a3a; color: white; "
    "selection-background-color: #00ABFF; selection-color: black; }\n"
    "QLabel { background-color: transparent; }\n"
    "QComboBox { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(84, 84, 84, 255), "
    "stop:1 rgba(59, 59, 59, 255)); border: 1px solid #777777; padding-left: 6px; color: white; height: 20px; }\n"
    "QComboBox:disabled { background: #404040; color: #656565; border-color: #051a39; }\n"
    "QPushButton { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(84, 84, 84, 255), "
    "stop:1 rgba(59, 59, 59, 255)); color: white; min-width: 80px; border: 1px solid #051a39; "
    "border-radius: 3px; padding: 5px; }\n";

// Stored names count from 1: row 0 gives "LoudnessMeterFormat1".
QString valueName(const char *stem, int row)
{
    return QString::fromLatin1(stem) + QString::number(row + 1);
}

// The stored text, empty when the value is missing or does not fit.
QString storedText(const QString &name)
{
    char buffer[kReadBytes];
    // Cleared before every read: the store leaves the buffer untouched for a
    // missing value, which must select the first entry, not the last text.
    std::fill(std::begin(buffer), std::end(buffer), '\0');
    uint32_t size = kReadBytes;
    const QByteArray key = name.toLatin1();
    // A value that fills the buffer is refused, since no zero byte would be left to end it. A
    // shorter one ends at the cleared bytes, which matters because store() passes a length without
    // a NUL.
    if (kvCFGValueString(KVCFG_SHARED, kMetersKey, key.constData(), buffer, &size, KVCFG_READ) != 0
        || size >= kReadBytes)
        return QString();
    return QString::fromUtf8(buffer);
}

void store(const QString &name, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    uint32_t size = uint32_t(bytes.size());
    const QByteArray key = name.toLatin1();
    kvCFGValueString(KVCFG_SHARED, kMetersKey, key.constData(), bytes.data(), &size, KVCFG_WRITE);
}

// Taking the array by reference lets N be deduced, so both tables share this code without an end
// marker.
template <size_t N>
QComboBox *newList(QWidget *parent, const Entry (&entries)[N])
{
    auto *list = new QComboBox(parent);
    for (const Entry &e : entries)
        list->addItem(QString::fromLatin1(e.text), QString::fromLatin1(e.data));
    return list;
}

// The entry whose item data equals the text exactly, else the first.
void selectStored(QComboBox *list, const QString &text)
{
    // Exact matching keeps "5.1" from being taken for "5.1-aac"; an empty text finds nothing,
    // gives -1 and ends at index 0.
    const int index = list->findData(text, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    list->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

QLoudnessMeterConfig::QLoudnessMeterConfig(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Loudness Meter Config"));
    setFixedSize(kDialogSize);
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(10, 1, 10, 1);
    grid->setSpacing(2);
    grid->setAlignment(Qt::AlignTop);
    for (int n = 0; n < kMeters; ++n) {
        m_labels[size_t(n)] = new QLabel(QStringLiteral("Channel-%1").arg(n + 1), this);
        QComboBox *format = newList(this, kFormats);
        format->view()->setMinimumWidth(kFormatViewWidth);
        QComboBox *mode = newList(this, kModes);
        // The format list already stands at index 0 and its signal is not connected yet, so the
        // matching disabled state is set by hand. Loading "None" into a fresh dialog changes no
        // index, emits nothing and relies on this.
        mode->setEnabled(false);
        grid->addWidget(m_labels[size_t(n)], 2 * n, 0);
        grid->addWidget(format, 2 * n + 1, 0);
        grid->addWidget(mode, 2 * n + 1, 1);
        connect(format, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &QLoudnessMeterConfig::on_FormatChanged);
        m_formats[size_t(n)] = format;
        m_modes[size_t(n)] = mode;
    }
    m_accept = new QPushButton(tr("Accept"), this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    grid->addWidget(m_accept, kButtonRow, 0);
    grid->addWidget(m_cancel, kButtonRow, 1);
    m_accept->setDefault(true);
    connect(m_accept, &QPushButton::clicked, this, &QLoudnessMeterConfig::on_Accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void QLoudnessMeterConfig::reload()
{
    LoadCfg();
}

void QLoudnessMeterConfig::LoadCfg()
{
    for (int n = 0; n < kMeters; ++n) {
        // When the index differs from the present one, this runs on_FormatChanged, so the mode
        // list's enabled state follows. The mode is selected next even if its list is disabled.
        selectStored(m_formats[size_t(n)], storedText(valueName("LoudnessMeterFormat", n)));
        selectStored(m_modes[size_t(n)], storedText(valueName("LoudnessMeterMode", n)));
    }
}

bool QLoudnessMeterConfig::anyMeterSetUp()
{
    for (int n = 0; n < kMeters; ++n) {
        const QString format = storedText(valueName("LoudnessMeterFormat", n));
        // Skips entry 0 by comparing data pointers, then compares text, so a stored "none", an
        // empty value or an unknown name does not count as set up.
        for (const Entry &e : kFormats)
            if (e.data != kFormats[0].data && format == QLatin1String(e.data))
                return true;
    }
    return false;
}

// One slot serves all the rows and finds its own through sender(); a plain call made outside a
// signal has a null sender and changes nothing.
void QLoudnessMeterConfig::on_FormatChanged(int index)
{
    for (int n = 0; n < kMeters; ++n)
        if (sender() == m_formats[size_t(n)])
            m_modes[size_t(n)]->setEnabled(index != 0);
}

void QLoudnessMeterConfig::on_Accept()
{
    // Modes of disabled lists are written as well, so a chosen mode is kept while its format is
    // "None".
    for (int n = 0; n < kMeters; ++n) {
        store(valueName("LoudnessMeterFormat", n), m_formats[size_t(n)]->currentData().toString());
        store(valueName("LoudnessMeterMode", n), m_modes[size_t(n)]->currentData().toString());
    }
    // One save after all the writes, before accept() hides the dialog.
    kvCFGSave(KVCFG_SHARED, nullptr, 0);
    accept();
}
