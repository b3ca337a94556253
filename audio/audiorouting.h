#pragma once

// The "Audio Routing" tool window: for each of 32 outputs the set of sources
// that feed it, shown as a 32 by 32 matrix of toggle cells (column = source,
// row = output) and sent to the board layer as one MCV_AUDIO_ROUTE block per
// output. Ten scenes: the fixed identity "Default" and nine stored ones. A
// range list chooses how much of the matrix shows (8, 16, 24 or 32).
//
// Contract: GUI thread only. The main window builds it hidden, toggles it
// from its routing button (updateChannelCount() before showing) and calls
// closing() when the application closes, which stores "last_scene" and the
// window state.

#include "scenetable.h"
#include "toolwidget.h"

#include <QPixmap>
#include <QPushButton>

#include <memory>
#include <vector>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

// One matrix cell: source x feeds output y while checked.
class QAudioSelector : public QPushButton
{
    Q_OBJECT
public:
    QAudioSelector(int x, int y, QWidget *parent);

    int x() const { return m_x; }
    int y() const { return m_y; }
    bool isOn() const { return m_checked; }
    void setOn(bool on) { m_checked = on; }

signals:
    void clicked(int x, int y, bool enabled);

public slots:
    void toggle();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QPixmap> m_circle;
    int m_x;
    int m_y;
    bool m_checked = false;
};

class QAudioChannelsWidget : public QToolWidget
{
    Q_OBJECT
public:
    static constexpr int kCellSize = 24;
    static constexpr int kMaxRouting = SceneTable::kOutputs;

    QAudioChannelsWidget(QString title, QWidget *parent);
    ~QAudioChannelsWidget() override;

    void updateChannelCount();
    void closing() override;
    void updateDimness();

    int currentScene();
    void selectNone();
    void loadDefaults();
    void loadMapped();
    QAudioSelector *channelAt(int x, int y) const;
    const SceneTable &scenes() const { return m_scenes; }
    int routingSize() const { return m_routingSize; }
    int audioRange() const;
    QComboBox *rangeCombo() const { return m_range; }
    QTreeWidget *sceneList() const { return m_sceneList; }

public slots:
    void channelToggled(int x, int y, bool enabled);
    void onSceneChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void saveScene();
    void onAudioRangeChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadScenes();
    void newScene(QTreeWidgetItem *item, const QString &name, int number);
    void reposition();
    void updateAudioRange();
    void sendRow(int scene);
    void sendIdentity();
    void drawChannelBlock(QPainter &painter, int x, int y);
    void drawRotatedText(QPainter &painter, const QRect &rect, const QString &text, int angle);
    QIcon sceneOnIcon() const;
    QColor textColour() const;

    int m_routingSize = kMaxRouting;
    SceneTable m_scenes;
    std::vector<QAudioSelector *> m_cells;
    std::unique_ptr<QPixmap> m_labels;
    QComboBox *m_range = nullptr;
    QTreeWidget *m_sceneList = nullptr;
};
