#pragma once

#include <QDBusAbstractAdaptor>

namespace host {

// The bus face of the widget host: ReloadAllTimelines and nothing else.
// Shaped like a qdbusxml2cpp adaptor (it forwards each method to the same
// name on its parent), so an adaptor generated from an introspection file
// can take its place without touching WidgetHostService.
class WidgetHostAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.brindlewick.WidgetHost")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"com.brindlewick.WidgetHost\">\n"
                "    <method name=\"ReloadAllTimelines\"/>\n"
                "  </interface>\n")
public:
    explicit WidgetHostAdaptor(QObject* parent);

public Q_SLOTS:
    void ReloadAllTimelines();
};

} // namespace host
