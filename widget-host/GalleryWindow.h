#pragma once

#include <QWidget>

namespace host {

class WidgetHost;

// The widget gallery: each kind drawn from its preview entry, with its name,
// description and a button that places it on the desktop.
class GalleryWindow : public QWidget {
    Q_OBJECT
public:
    explicit GalleryWindow(WidgetHost* host, QWidget* parent = nullptr);
    // Shows the one gallery of `host`, creating it on first use.
    static void showFor(WidgetHost* host);
};

} // namespace host
