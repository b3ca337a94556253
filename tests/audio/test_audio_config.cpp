// The loudness configuration dialog against the configuration store.
#include "audiotest.h"
#include "loudnessmeterconfig.h"

#include <zivereraz.h>

#include <QComboBox>
#include <QPushButton>

#include <string>

namespace {

// The tests seed and check the store under this key directly, so they compare the dialog with what
// is really stored and not with its own state.
const char *const kKey = "HKX\\Advanced\\AudioMeters";

// Any result other than 0 counts as absent and becomes "<missing>", which keeps a value that was
// never written apart from one stored as empty text.
std::string stored(const std::string &name)
{
    // The zero fill ends the string after whatever the read copies in, provided that is shorter
    // than 256 bytes.
    char buffer[256] = {};
    uint32_t size = sizeof buffer;
    if (kvCFGValueString(KVCFG_SHARED, kKey, name.c_str(), buffer, &size, KVCFG_READ) != 0)
        return "<missing>";
    return buffer;
}

// The text goes through a writable copy because the same call takes one buffer for reading and
// writing. The size passed is the length without the terminator, 10 for "integrated".
void store(const std::string &name, const char *text)
{
    std::string copy(text);
    uint32_t size = uint32_t(copy.size());
    kvCFGValueString(KVCFG_SHARED, kKey, name.c_str(), &copy[0], &size, KVCFG_WRITE);
}

// Stored names count from 1 while the dialog's rows count from 0, so formatName(3) belongs to row
// 2.
std::string formatName(int n)
{
    return "LoudnessMeterFormat" + std::to_string(n);
}

std::string modeName(int n)
{
    return "LoudnessMeterMode" + std::to_string(n);
}

class LoudnessConfig : public AudioTest
{
protected:
    QPushButton *button(const QString &text)
    {
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Fixture members are constructed before SetUp() runs, so the dialog exists before the test
    // has seeded the store. That is why each test calls reload() before it looks at the rows.
    QLoudnessMeterConfig dialog{nullptr};
};

TEST_F(LoudnessConfig, EmptyStoreShowsNoneAndAcceptWritesAllSixteen)
{
    QSignalBlocker none(nullptr);
    bool accepted = false;
    QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
    dialog.reload();
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(dialog.formatList(row)->currentText(), QStringLiteral("None"));
        EXPECT_EQ(dialog.modeList(row)->currentText(), QStringLiteral("Momentary"));
        EXPECT_FALSE(dialog.modeList(row)->isEnabled());
    }
    button(QStringLiteral("Accept"))->click();
    EXPECT_TRUE(accepted);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(stored(formatName(n)), "none") << n;
        EXPECT_EQ(stored(modeName(n)), "momentary") << n;
    }
}

TEST_F(LoudnessConfig, StoredTextsSelectExactEntriesAndMissingOnesTheFirst)
{
    store(formatName(3), "7.1-dolby");
    store(modeName(3), "integrated");
    // Row 4 has nothing stored: it must not inherit row 3's texts.
    store(formatName(5), "STEREO2");
    store(modeName(5), "short-term");
    dialog.reload();
    EXPECT_EQ(dialog.formatList(2)->currentText(), QStringLiteral("7.1-Dolby - L C R Ls Rs Lfe Bsl Bsr"));
    EXPECT_TRUE(dialog.modeList(2)->isEnabled());
    EXPECT_EQ(dialog.modeList(2)->currentText(), QStringLiteral("Integrated"));
    EXPECT_EQ(dialog.formatList(3)->currentIndex(), 0);
    EXPECT_EQ(dialog.modeList(3)->currentIndex(), 0);
    EXPECT_EQ(dialog.formatList(4)->currentText(), QStringLiteral("None")) << "case matters";
    // Format and mode are matched separately: the unknown format falls back to "None" while the
    // mode of the same row is still taken from the store.
    EXPECT_EQ(dialog.modeList(4)->currentText(), QStringLiteral("Short-Term"));

    button(QStringLiteral("Accept"))->click();
    EXPECT_EQ(stored(formatName(3)), "7.1-dolby");
    EXPECT_EQ(stored(formatName(4)), "none");
    EXPECT_EQ(stored(modeName(4)), "momentary");
}

TEST_F(LoudnessConfig, CancelWritesNothing)
{
    dialog.reload();
    dialog.formatList(0)->setCurrentIndex(12);
    EXPECT_TRUE(dialog.modeList(0)->isEnabled());
    button(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(stored(formatName(1)), "<missing>");
    // The dialog object outlives Cancel, so reload() has to replace the abandoned choice of entry
    // 12 with what the store holds, which is nothing.
    dialog.reload();
    EXPECT_EQ(dialog.formatList(0)->currentIndex(), 0);
    EXPECT_FALSE(dialog.modeList(0)->isEnabled());
}

} // namespace
