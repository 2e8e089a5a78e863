/*
 * Reads and writes the list of placed widgets as one JSON array in a single file. load() skips
 * what it cannot use, while save() replaces the whole file, so entries skipped by a load are lost
 * at the next save.
 */
#include "widget-host/Placements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace host {

QString Placements::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Brindlewick/widget-host.json");
}

Placements::Placements(QString path)
    : m_path(std::move(path))
{
}

QList<Placement> Placements::load() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 1,048,576 bytes; a longer file is cut, no longer parses, and gives an empty
    // list.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(1 << 20));
    QList<Placement> placements;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        const QString kind = object.value(QStringLiteral("kind")).toString();
        if (kind.isEmpty())
            continue;
        // A missing or non-numeric coordinate becomes 0.
        placements.append(
            {kind, QPoint(object.value(QStringLiteral("x")).toInt(), object.value(QStringLiteral("y")).toInt())});
    }
    return placements;
}

bool Placements::save(const QList<Placement>& placements) const
{
    QJsonArray array;
    for (const Placement& placement : placements) {
        array.append(QJsonObject{{QStringLiteral("kind"), placement.kind},
                                 {QStringLiteral("x"), placement.position.x()},
                                 {QStringLiteral("y"), placement.position.y()}});
    }
    // QSaveFile does not create folders, so a first save needs this.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(array).toJson());
    // The old file stays in place until this succeeds; an earlier write error makes it return
    // false.
    return file.commit();
}

} // namespace host
