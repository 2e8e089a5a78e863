#pragma once

#include "Brindlewick/style/buttons/GlanceRingButton.h"

#include <optional>

class QVariantAnimation;

// The check box of a task row: a circle outline while the task is open, an
// accent disc with a check mark once it is done. A change of state (the row
// shown before had the other one) fades over 0.15 s, easing out: the outline
// fades out while disc and mark fade in, and back. To assistive technology it
// is a check box, named by the row, whose value reads "Done" or "Not done".
class TaskCheckBox : public GlanceRingButton {
    Q_OBJECT
public:
    static constexpr int side = 22;
    static constexpr int fadeMilliseconds = 150;

    // `wasDone`: what the row showed before this one replaced it, if any.
    TaskCheckBox(bool done, std::optional<bool> wasDone, const GlancePalette& palette, QWidget* parent = nullptr);

    bool isDone() const { return m_done; }
    // How far the look has gone towards "done": 0 open, 1 done; between the
    // two while it fades.
    qreal doneness() const { return m_doneness; }

private:
    void paintLayers(QPainter& painter, const QRectF& box) const;

    bool m_done;
    qreal m_doneness;
    GlancePalette m_colours;
    QVariantAnimation* m_fade = nullptr;
};
