/*
 * Asks for a network source in a modal dialog and keeps the outcome in the object that asked.
 * getText builds a second, temporary dialog, whose init creates the widgets and picks an entry
 * from the board layer's IP video type and current source. Each button slot stores its code and
 * ends the dialog with it, and getText turns that code into the returned text. The widgets have no
 * layout object; resizeEvent places them.
 */
#include "multiinput.h"

#include "ipflow.h"
#include "ipseams.h"

#include <boardgateway.h>
#include <mediacmdblock.h>

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include <cstring>

namespace {

QPointer<QMultiInput> g_running;

constexpr int kWidth = 500;
constexpr int kHeight = 100;
constexpr uint32_t kQueryMask = MCMD_MASK_VALUES | MCMD_VALID_TEXT;

// The board layer's IP video type and its current source text.
int queryIpVideoType(QString *source)
{
    MEDIACMD cmd = mediaCmdGet(ipflow::kIpVideoType, kQueryMask);
    SetMode(&cmd);
    // Forces an end inside the array, so that fromUtf8 cannot run past it when the text fills the
    // whole field.
    cmd.text[sizeof cmd.text - 1] = '\0';
    // The set side sends UTF-8; reading it back the same way keeps non-ASCII
    // source names matching their list entries.
    *source = QString::fromUtf8(cmd.text);
    return cmd.value;
}

} // namespace

// Matches whole values, not bits: 1 and 2 each give FirstEntry, but 3 falls through to None.
SourcePreselect sourcePreselectFor(int type)
{
    switch (type) {
    case 16: case 32: case 64: case 128: case 256: case 1024: case 2048: case 4096: case 8192:
        return SourcePreselect::CurrentSource;
    case 0: case 1: case 2: case 4: case 8: case 512: case 0x4000: case 0x8000: case 0x10000:
    case 0x20000: case 0x40000: case 0x80000: case 0x100000: case 0x200000: case 0x400000:
        return SourcePreselect::FirstEntry;
    default:
        return SourcePreselect::None;
    }
}

// Creates no widgets. The holder on which getText is called stays bare; a dialog that is to be
// shown needs init first.
QMultiInput::QMultiInput(QWidget *parent) : QDialog(parent) {}

QMultiInput *QMultiInput::running()
{
    return g_running.data();
}

// The holder's code comes from runModal's return value. The text is copied out before the local
// dialog is destroyed, and the holder's own m_text is not changed.
QString QMultiInput::getText(QWidget *parent, QString title, QString label, QStringList list)
{
    QMultiInput dialog(parent);
    dialog.init(title, label, list);
    g_running = &dialog;
    m_result = ipSeams().runModal(&dialog);
    g_running = nullptr;
    return m_result == Accepted ? dialog.getInput() : QString();
}

void QMultiInput::init(QString title, QString label, QStringList list)
{
    setWindowTitle(title);
    m_okButton = new QPushButton(tr("OK"), this);
    connect(m_okButton, &QPushButton::clicked, this, &QMultiInput::onAcceptClicked);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    connect(m_cancelButton, &QPushButton::clicked, this, &QMultiInput::onCancelClicked);
    m_ipConfigButton = new QPushButton(tr("2110 IP Config"), this);
    connect(m_ipConfigButton, &QPushButton::clicked, this, &QMultiInput::onIpConfigClicked);
    m_label = new QLabel(label, this);

    QString source;
    const int type = queryIpVideoType(&source);

    m_entry = new QComboBox(this);
    m_entry->setEditable(true);
    QString firstEntry;
    for (const QString &entry : list) {
        m_entry->addItem(entry);
        if (firstEntry.isEmpty() && !entry.isEmpty())
            firstEntry = entry;
    }
    switch (sourcePreselectFor(type)) {
    case SourcePreselect::CurrentSource: {
        // Names that differ only in case are different sources. A missing source is appended and
        // selected: after three entries it gets index 3. An empty source without an empty entry
        // likewise adds a blank one.
        int at = m_entry->findText(source, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at < 0) {
            m_entry->addItem(source);
            at = m_entry->count() - 1;
        }
        m_entry->setCurrentIndex(at);
        break;
    }
    case SourcePreselect::FirstEntry: {
        const int at = m_entry->findText(firstEntry, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            m_entry->setCurrentIndex(at);
        break;
    }
    case SourcePreselect::None:
        break;
    }
    m_result = Cancelled;
    // Comes after all widgets are created, because resizeEvent tests only the OK button before it
    // uses the others.
    resize(kWidth, kHeight);
}

void QMultiInput::onAcceptClicked()
{
    m_text = m_entry ? m_entry->currentText() : QString();
    m_result = Accepted;
    done(Accepted);
}

void QMultiInput::onCancelClicked()
{
    m_result = Cancelled;
    done(Cancelled);
}

void QMultiInput::onIpConfigClicked()
{
    m_result = IpConfig;
    done(IpConfig);
}

void QMultiInput::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A dialog without init has no widgets to place.
    if (!m_okButton)
        return;
    const int w = width();
    const int h = height();
    // Rectangles by inclusive edges, as QRect(QPoint, QPoint) takes them.
    m_label->setGeometry(QRect(QPoint(4, 4), QPoint(w - 5, 27)));
    m_entry->setGeometry(QRect(QPoint(8, 31), QPoint(w - 9, 54)));
    // The buttons are placed from the right edge inwards. At 500 by 100, OK spans x 416 to 495 and
    // y 72 to 95, Cancel x 332 to 411, and the IP configuration button x 208 to 327.
    const QRect ok(QPoint(w - 84, h - 28), QPoint(w - 5, h - 5));
    m_okButton->setGeometry(ok);
    const QRect cancel(QPoint(ok.left() - 84, h - 28), QPoint(ok.left() - 5, h - 5));
    m_cancelButton->setGeometry(cancel);
    m_ipConfigButton->setGeometry(QRect(QPoint(cancel.left() - 124, h - 28), QPoint(cancel.left() - 5, h - 5)));
}
