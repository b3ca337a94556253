#pragma once

// A one-line notice over the bottom left of the scope area that goes by
// itself a few seconds later: where a capture went, or that it failed. A
// native window, so that it lies over the panels' GL windows as the other
// widgets shown over them do.

#include <QLabel>
#include <QTimer>

class TransientNotice : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kShownMs = 5000;

    explicit TransientNotice(QWidget *parent);

    // Shows text within area (the parent's scope area) until kShownMs after
    // the last call, or after the window shows it, when it is not shown yet
    // (a notice of the start-up).
    void showText(const QString &text, const QRect &area);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTimer m_hide;
};
