#pragma once

// The scope view's screenshots: the composed view or one panel as a picture,
// the view as a BMP file image in memory, the JPEG slots the HTTP remote
// serves, and the picture the user saves through a file dialog (which opens
// in the folder of the last one saved). It pictures the panels of one
// container; GUI thread only.

#include "slotencoder.h"

#include <QPixmap>
#include <QString>

#include <memory>

class GLVideoContainer;
class QWidget;

class ScopeShots
{
public:
    explicit ScopeShots(GLVideoContainer &panels);

    QPixmap view(bool unused);
    QPixmap panel(int panel);
    // The view as a BMP file image in a KVAlloc buffer the caller owns (its
    // length; 0 and null on failure).
    int viewBmp(char *&buffer, bool unused);
    // The whole view (negative index) or one panel; null for a panel index
    // above the panel count.
    std::unique_ptr<QPixmap> fill(int panel);

    // Slot 1..6 takes that panel (when shown), any other slot the view;
    // every request is taken back, whatever became of its picture. The
    // panels are read back here as the screen shows them (drawn only where
    // it shows nothing of them), their pictures composed and encoded on the
    // slot encoder's thread: a slot and its request's count change once the
    // picture is made.
    void takeForSlot(int slot);
    // Every shown panel and the view.
    void takeForAllSlots();

    // Asks for a file and saves the view there; `hidden` (when shown) is kept
    // out of the picture.
    void saveToUserFile(QWidget *hidden);
    // The file format of a user screenshot under the chosen dialog filter.
    static const char *format(const QString &filter);

private:
    GLVideoContainer &m_panels;
    QString m_folder;
    SlotEncoder m_encoder;
};
