#pragma once

// The network-source input dialog: a prompt, an editable list of sources
// and the buttons "OK", "Cancel" and "2110 IP Config". getText runs it and
// leaves its result code (0 Cancel, 1 OK, 3 IP configuration) in the holder.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

// Which entry the dialog selects for an IP video type of the board layer.
enum class SourcePreselect {
    CurrentSource, // the board layer's current source (added when missing)
    FirstEntry,    // the first non-empty entry of the list
    None,          // the list's own choice
};
SourcePreselect sourcePreselectFor(int ipVideoType);

class QMultiInput : public QDialog
{
    Q_OBJECT
public:
    enum Result { Cancelled = 0, Accepted = 1, IpConfig = 3 };

    explicit QMultiInput(QWidget *parent = nullptr);

    // Builds a second dialog with parent as its parent, runs it and returns
    // its accepted text (empty unless OK); result() then gives the code.
    QString getText(QWidget *parent, QString title, QString label, QStringList list);
    void init(QString title, QString label, QStringList list);
    QString getInput() const { return m_text; }
    int resultCode() const { return m_result; }

    // The running dialog of getText, for tests that drive it; null otherwise.
    static QMultiInput *running();

public slots:
    void onCancelClicked();
    void onAcceptClicked();
    void onIpConfigClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_text;
    int m_result = Cancelled;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_ipConfigButton = nullptr;
    QLabel *m_label = nullptr;
    QComboBox *m_entry = nullptr;
};
