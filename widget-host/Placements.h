#pragma once

#include <QList>
#include <QPoint>
#include <QString>

namespace host {

// Where the user put widgets: a small JSON list in the user's configuration,
// [{"kind": "...", "x": 40, "y": 40}, ...], one entry per placed widget.
struct Placement {
    QString kind;
    QPoint position;
    bool operator==(const Placement&) const = default;
};

class Placements {
public:
    // $XDG_CONFIG_HOME/Brindlewick/widget-host.json
    static QString defaultPath();

    explicit Placements(QString path = defaultPath());

    // An unreadable file reads as no widgets and is left as it is until the
    // user changes the placement.
    QList<Placement> load() const;
    // Atomic, user-only. False when it could not be written.
    bool save(const QList<Placement>& placements) const;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace host
