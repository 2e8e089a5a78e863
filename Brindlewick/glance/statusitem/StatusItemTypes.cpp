/*
 * Converts the status item's and menu's structures to and from their D-Bus form. Each type has a
 * pair of stream operators that must handle the same fields in the same order, because that order
 * is the wire format the other side expects. registerStatusItemTypes() makes the operators known
 * to Qt's D-Bus layer and has to run before any of these types is sent or received there.
 */
#include "Brindlewick/glance/statusitem/StatusItemTypes.h"

#include <QDBusMetaType>
#include <QtEndian>

// Packs the pixels row by row without padding, four bytes each in the order alpha, red, green,
// blue, whatever the machine's byte order. Format_ARGB32 holds a pixel as one native integer, so
// 0xFF102030 must be swapped on a little-endian machine to come out as FF 10 20 30. A 22 by 22
// image takes 1936 bytes; a null image gives zero sizes and no bytes.
StatusIconPixmap StatusIconPixmap::fromImage(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    StatusIconPixmap pixmap{argb.width(), argb.height(), {}};
    // Widened before multiplying, so the product is not computed in int.
    pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return pixmap;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusIconPixmap& pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusIconPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusToolTip& tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.icons << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusToolTip& tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.icons >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

// Each child travels inside a variant because a D-Bus signature cannot refer to itself. Streaming
// a child's value comes back to this operator, so the whole tree is written depth first; an item
// without children still writes an empty array.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

// Unwraps each variant to the nested argument it holds and reads that with this same operator,
// down to items whose array is empty. The old children are cleared first, so reading into a used
// item does not append to them.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant variant;
        argument >> variant;
        const QDBusArgument child = qvariant_cast<QDBusArgument>(variant.variant());
        DBusMenuLayoutItem childItem;
        child >> childItem;
        item.children.append(childItem);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item)
{
    argument.beginStructure();
    argument << item.id << item.keys;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item)
{
    argument.beginStructure();
    argument >> item.id >> item.keys;
    argument.endStructure();
    return argument;
}

void registerStatusItemTypes()
{
    // The static's initialiser runs once, even with several threads calling, so repeated calls
    // cost nothing. A new streamed type needs its own entry here, and a list of it needs another.
    static const bool registered = [] {
        qDBusRegisterMetaType<StatusIconPixmap>();
        qDBusRegisterMetaType<StatusIconPixmaps>();
        qDBusRegisterMetaType<StatusToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        // The bus finds the types of a slot's or signal's arguments by the
        // names written in its signature, so each alias is known by name too.
        qRegisterMetaType<StatusIconPixmaps>("StatusIconPixmaps");
        qRegisterMetaType<DBusMenuItemPropertiesList>("DBusMenuItemPropertiesList");
        qRegisterMetaType<DBusMenuEventList>("DBusMenuEventList");
        qRegisterMetaType<DBusMenuItemKeysList>("DBusMenuItemKeysList");
        return true;
    }();
    Q_UNUSED(registered);
}
