/*
 * Runs as a modal dialog that the event view builds for a single use: the view connects
 * refreshEventViewLimits, calls exec() and then deletes the dialog. That signal is the way back to
 * the view, which answers it by calling sendEventLimits(). Since each opening builds a new object,
 * no member value carries over to the next one.
 */
#pragma once

// The event-limit dialog: for every event kind, whether the board layer
// detects it and with which limits; OK stores them in the configuration
// store, "Load..." and "Save..." exchange them with ".evt" preset files.

#include "eventitem.h"
#include "sliderf.h"

#include <QDialog>
#include <QVector>

// Names are enough for classes used only through pointers here. QEventItem and QSliderF need their
// headers, because the signatures below use types nested inside them.
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QShaderRange;
class QTreeWidget;
class QTreeWidgetItem;

class QEventSensitivity : public QDialog
{
    Q_OBJECT
public:
    explicit QEventSensitivity(QWidget *parent);
    ~QEventSensitivity() override;

    static int editSensitivity(QWidget *parent, const QString &title);

    QVariant loadValue(QString key, QString label, QVariant defaultValue, QEventItem::ItemType type);
    void loadProperties();
    void saveProperties();
    QEventItemList *getList(const QString &text) const;

    // Hands out the member itself, so the reference ends with the dialog; a copied list still
    // points to the same QEventItemList objects.
    const QList<QEventItemList *> &kinds() const { return m_kinds; }
    QString lastPresetFile() const { return m_lastPreset; }

signals:
    // Has to be connected before exec(), because an emission with no receiver is simply lost.
    void refreshEventViewLimits();

private slots:
    void onOkay();
    void onCancel();
    void onItemChanged(QTreeWidgetItem *pItem, QTreeWidgetItem *pPrevious);
    void onValueChangedFloat(float value);
    void onValueChangedInt(int value);
    void onValueChangedCheckBox(int value);
    void onResetAll();
    void onLoadPreset();
    void onSavePreset();
    void onEnableCheckBoxToggled(bool value);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Plain pointers with no destructor: copying or dropping a row never deletes its widgets.
    struct LimitRow {
        QLabel *label = nullptr;
        QShaderRange *editor = nullptr;
        QPushButton *reset = nullptr;
    };

    void addSettingRange(QString label, QSliderF::Type type, float min, float max, float defaultValue);
    void addSettingAnc(QString label);
    QEventItemList *selectedKind() const;
    void takeEditorValues(QEventItemList *kind);
    void hideEditors();
    void fillEditors(QEventItemList *kind);
    void setEditorType(int row, QSliderF::Type type);
    void setEditorValue(int row, const QEventItem &item, const QVariant &value);
    void applyTimeRule();
    QString presetFolder() const;

    int m_accepted = 0;
    bool m_filling = false;
    QString m_lastPreset;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_resetAll = nullptr;
    QPushButton *m_load = nullptr;
    QPushButton *m_save = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTreeWidgetItem *m_videoRoot = nullptr;
    QTreeWidgetItem *m_ancRoot = nullptr;
    // Clearing or destroying this list frees none of the objects it points to.
    QList<QEventItemList *> m_kinds;
    QVector<LimitRow> m_rows;
    QLabel *m_ancLabel = nullptr;
    QComboBox *m_ancType = nullptr;
    QCheckBox *m_critical = nullptr;
    QCheckBox *m_enable = nullptr;
};
