#pragma once

// The "Loudness Meter Config" dialog: for each of the eight loudness meters
// the channel format it measures and the loudness it shows. The choices live
// in the shared configuration store under "HKX\Advanced\AudioMeters", which
// the board layer reads too; reload() reads them, Accept writes all sixteen
// values and saves the store, Cancel writes nothing. Each opener keeps its
// own dialog, reloads and shows it modelessly. GUI thread only.

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QPushButton;

class QLoudnessMeterConfig : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMeters = 8;

    explicit QLoudnessMeterConfig(QWidget *parent);

    void reload();
    void LoadCfg();
    // Whether the store gives any of the eight meters a channel format (a
    // format this dialog offers other than "None").
    static bool anyMeterSetUp();
    QComboBox *formatList(int row) const { return m_formats[size_t(row)]; }
    QComboBox *modeList(int row) const { return m_modes[size_t(row)]; }

public slots:
    void on_FormatChanged(int index);
    void on_Accept();

private:
    std::array<QLabel *, kMeters> m_labels{};
    std::array<QComboBox *, kMeters> m_formats{};
    std::array<QComboBox *, kMeters> m_modes{};
    QPushButton *m_accept = nullptr;
    QPushButton *m_cancel = nullptr;
};
