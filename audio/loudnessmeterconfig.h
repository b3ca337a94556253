#pragma once
#include <QDialog>

// The loudness meter configuration dialog: per meter, the measurement
// format and mode. The panel that opens it creates it on first use, reloads
// it and shows it modelessly each time. Until the meters exist it carries
// only its frame; reload() has nothing to read yet.
class QLoudnessMeterConfig : public QDialog
{
    Q_OBJECT
public:
    explicit QLoudnessMeterConfig(QWidget *parent);

    // Reloads the per-meter drop-downs from the configuration store.
    void reload();
};
