#pragma once
#include <QDialog>

class QPushButton;
class QShaderRange;

// Chooses the dim level as a percentage; see openDim().
class QDimSelect : public QDialog
{
    Q_OBJECT
public:
    explicit QDimSelect(QWidget *parent);

    void init();
    int getValue() const;

public slots:
    void onDone();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QShaderRange *m_range = nullptr;
    QPushButton *m_done = nullptr;
};
