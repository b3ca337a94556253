#pragma once

// The "Audio Routing" window. This least window is what the main window
// builds hidden and toggles until the routing matrix exists.

#include <QWidget>

class QAudioChannelsWidget : public QWidget
{
    Q_OBJECT
public:
    QAudioChannelsWidget(QString title, bool flag, QWidget *parent);

    void updateChannelCount() {}
};
