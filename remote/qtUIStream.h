#pragma once

// Streaming the main window as video. This least form keeps the capture's
// settings and the worker thread's place until the UI stream exists.

#include <QObject>
#include <QString>
#include <QThread>

class QWidget;

enum UIStreamResolution { UIStream720p = 0, UIStream1080p = 1, UIStream2160p = 2 };
enum UIStreamFrameRate { UIStream2997 = 0, UIStream25 = 1, UIStream5994 = 2, UIStream50 = 3 };

struct UIStreamOutputConfig {
    int type = 0;
    int width = 1920;
    int height = 1080;
    int rateNum = 30000;
    int rateDen = 1001;
    int avHalChannel = 0;
    int avHalFlags = 0;
    QString destAddress;
    int destPort = 5004;
    QString sourceAddress;
    int sourcePort = 0;
    QString interfaceAddress;
    QString streamName;
    int protocol = 0;
    QString filePath;
    int fileType = 222;
};

class QThreadUIStream : public QThread
{
    Q_OBJECT
public:
    explicit QThreadUIStream(QObject *parent);
    ~QThreadUIStream() override;

    void closing();
};

class QUIStreamCapture : public QObject
{
    Q_OBJECT
public:
    explicit QUIStreamCapture(QObject *parent);
    ~QUIStreamCapture() override;

    void setResolution(UIStreamResolution resolution) { m_resolution = resolution; }
    void setFrameRate(UIStreamFrameRate rate) { m_frameRate = rate; }
    void setWidget(QWidget *widget) { m_widget = widget; }
    bool open(UIStreamOutputConfig const &config);
    void close();
    bool isOpen() const { return m_open; }
    UIStreamOutputConfig config() const { return m_config; }
    UIStreamResolution resolution() const { return m_resolution; }
    UIStreamFrameRate frameRate() const { return m_frameRate; }

signals:
    void error(QString text);

private:
    QWidget *m_widget = nullptr;
    UIStreamResolution m_resolution = UIStream1080p;
    UIStreamFrameRate m_frameRate = UIStream2997;
    UIStreamOutputConfig m_config;
    bool m_open = false;
};
