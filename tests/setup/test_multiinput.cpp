// The network-source input dialog: preselection by IP video type, result
// codes and layout.
#include "ipdialog_fixture.h"
#include "multiinput.h"

#include <boardgateway.h>
#include <mcvalues.h>

#include <QComboBox>
#include <QPushButton>

#include <cstring>

namespace {

// Checks which entry the source dialog preselects for the IP video type a simulated board reports,
// what getText returns for the ways of closing it, and where its buttons sit. The board's answer
// must be planted with answerType before the dialog is built, because the selection depends on it;
// entries then reads the combo box back. The result tests set modalHook, which acts on the dialog
// as the user would and hands back its result code.
class MultiInputTest : public IpDialogTest {
protected:
    void answerType(int type, const char *source)
    {
        openBoard(0);
        FELMAR_SIM_ANSWER a{};
        a.words = FELMAR_SIM_VALUE | FELMAR_SIM_TEXT;
        a.value = type;
        std::strncpy(a.text, source, sizeof a.text - 1);
        felmarSimSetAnswer(MCV_IP_VIDEO_TYPE, &a);
    }

    // Builds the dialog as getText does and reports its list and selection.
    QStringList entries(QMultiInput &dialog, QString *current)
    {
        auto *combo = dialog.findChild<QComboBox *>();
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        *current = combo->currentText();
        return out;
    }
};

} // namespace

TEST_F(MultiInputTest, PreselectionByType)
{
    // Type 16 selects the board's own source, added at the end if the list lacks it: two entries
    // become three in the first row, while the second row keeps its two. Type 4 selects the entry
    // after the empty one, and the board's text is not added. Types 3 and 0 leave the text empty.
    const struct {
        int type;
        QStringList list;
        QStringList items;
        const char *selected;
    } cases[] = {
        {16, {"rtsp://a", "rtsp://b"}, {"rtsp://a", "rtsp://b", "srt://now"}, "srt://now"},
        {16, {"rtsp://a", "srt://now"}, {"rtsp://a", "srt://now"}, "srt://now"},
        {4, {"", "rtsp://b", "rtsp://c"}, {"", "rtsp://b", "rtsp://c"}, "rtsp://b"},
        {3, {"", "rtsp://b"}, {"", "rtsp://b"}, ""},
        {0, {}, {}, ""},
    };
    for (const auto &c : cases) {
        answerType(c.type, "srt://now");
        QMultiInput dialog;
        dialog.init("Open URL", "Select the network source", c.list);
        QString current;
        EXPECT_EQ(entries(dialog, &current), c.items) << c.type;
        EXPECT_EQ(current, c.selected) << c.type;
        // answerType opens the board again in each round, so the channel is closed here first.
        avClose(&g_dChanInt);
    }
}

TEST_F(MultiInputTest, ResultCodesAndText)
{
    QMultiInput holder;
    modalHook = [](QDialog *d) {
        // The typed text is not in the list passed to getText, so getting it back shows that the
        // edit field counts, not the list entry.
        d->findChild<QComboBox *>()->setEditText("rtsp://typed/stream");
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == "OK")
                b->click();
        return d->result();
    };
    EXPECT_EQ(holder.getText(nullptr, "Open URL", "Select the network source", {"rtsp://x"}), "rtsp://typed/stream");
    EXPECT_EQ(holder.resultCode(), QMultiInput::Accepted);

    modalHook = [](QDialog *d) {
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == "2110 IP Config")
                b->click();
        return d->result();
    };
    EXPECT_EQ(holder.getText(nullptr, "Open URL", "Select", {"rtsp://x"}), "");
    EXPECT_EQ(holder.resultCode(), QMultiInput::IpConfig);

    // The call before left IpConfig in the same holder, so Cancelled shows that the code is set
    // anew by each call.
    modalHook = nullptr; // closed without a button
    EXPECT_EQ(holder.getText(nullptr, "Open URL", "Select", {"rtsp://x"}), "");
    EXPECT_EQ(holder.resultCode(), QMultiInput::Cancelled);
}

TEST_F(MultiInputTest, Layout)
{
    QMultiInput dialog;
    dialog.init("Open URL", "Select the network source", {});
    EXPECT_EQ(dialog.size(), QSize(500, 100));
    dialog.resize(600, 120);
    dialog.show();
    QRect ok, cancel, ip;
    for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
        if (b->text() == "OK")
            ok = b->geometry();
        else if (b->text() == "Cancel")
            cancel = b->geometry();
        else
            ip = b->geometry();
    }
    // QRect's corner points are inclusive: OK spans x 516 to 595, 80 pixels, leaving 4 of the 600
    // free on its right. Cancel is 80 wide and the third button 120, with gaps of 4 between them.
    EXPECT_EQ(ok, QRect(QPoint(516, 92), QPoint(595, 115)));
    EXPECT_EQ(cancel, QRect(QPoint(432, 92), QPoint(511, 115)));
    EXPECT_EQ(ip, QRect(QPoint(308, 92), QPoint(427, 115)));
}
