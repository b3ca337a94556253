#pragma once
#include <QFrame>
#include <QString>

class QLineEdit;

// A framed entry for one dotted IPv4 address: four centred octet fields
// separated by dots. Each field takes only a decimal octet 0..255; typing
// moves on by itself after three digits or a lone "0", dot and comma jump
// forward, Backspace and the arrows cross field borders, and a field left
// empty at a jump becomes "0".
class QLineAddress : public QFrame
{
    Q_OBJECT
public:
    enum ipRangeType : qint32 { Unicast = 0, Multicast = 1 };

    explicit QLineAddress(QWidget *parent);

    QString address() const;
    void setAddress(QString address);
    void setIpRange(ipRangeType type) { m_rangeType = type; }
    void setFont(QFont const &font);
    void moveNextLineEdit(int index);
    void movePrevLineEdit(int index);

signals:
    void signalTextChanged(QLineEdit *field);
    void processReturn();
    void addressChanged();

public slots:
    void slotTextChanged(QLineEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static const int kFields = 4;

    int indexOf(QObject *object) const;
    void focusField(int index);
    bool handleKey(int index, QKeyEvent *event);

    QLineEdit *m_fields[kFields] = {};
    ipRangeType m_rangeType = Unicast;
};
