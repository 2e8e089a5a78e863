/*
 * Builds a scrollable window that offers the bundle's widget kinds, each with a rendered preview,
 * texts and a button. The constructor does all the work in one pass: it takes colours from the
 * bundle's style, flows the kinds into rows that fit the screen, then sizes and centres the
 * window. A button click goes to WidgetHost::add(), which picks the place. showFor() keeps at most
 * one such window alive through a guarded static pointer.
 */
#include "widget-host/GalleryWindow.h"

#include "widget-host/WidgetHost.h"
#include "widget-host/WidgetRenderer.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace host {

namespace {

// Around the widgets, and between them.
constexpr int margin = 24;
// What the window manager's frame and title bar may take around the window.
constexpr QSize frameRoom(16, 48);

} // namespace

// Style and previews are taken once, here; a change of scheme while the window is open does not
// redraw them. The host is also used by the buttons later, so it must outlive the window.
GalleryWindow::GalleryWindow(WidgetHost* host, QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(tr("Widget Gallery"));
    // The widgets' own card, ink and faces, not the desktop's grey.
    const platform::WidgetStyle style = host->bundle()->style(host->scheme());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, style.background);
    colours.setColor(QPalette::WindowText, style.text);
    setAutoFillBackground(true);
    const QString buttonSheet = QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                               " border-radius: 14px; padding: 6px 16px; }")
                                    .arg(style.buttonFill.name(), style.buttonText.name());

    colours.setColor(QPalette::Base, style.background);
    setPalette(colours);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Has no parent yet; the scroll area takes ownership in setWidget() below.
    auto* content = new QWidget;
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(scroll);

    // As many widgets to a row as the screen's width holds, the rest on the
    // rows below; a row's previews stand on one line.
    const QRect available = screen()->availableGeometry();
    // The vertical scroll bar's width is set aside even if no bar appears, so that one showing up
    // cannot push a row past the edge.
    const int room = available.width() - frameRoom.width() - scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    auto* layout = new QGridLayout(content);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setHorizontalSpacing(margin);
    layout->setVerticalSpacing(8);
    int row = 0;
    int column = 0;
    // Width the current row takes so far, starting with the outer margins: 48. Three widgets 170
    // wide make 48 + 170 + 24 + 170 + 24 + 170 = 606.
    int used = 2 * margin;
    for (const platform::WidgetKind& kind : host->bundle()->kinds()) {
        const int width = familySize(kind.family).width();
        // The first widget of a row is never wrapped, so one wider than the whole room still gets
        // a row instead of leaving an empty one. With a room of 620, a fourth widget after those
        // 606 would need 800 and wraps.
        if (column > 0 && used + margin + width > room) {
            // Each row of widgets takes five grid rows: preview, name, description, button and
            // this gap. The gap is set only when another row follows, so the last one has none
            // below it.
            layout->setRowMinimumHeight(5 * row + 4, margin);
            ++row;
            column = 0;
            used = 2 * margin;
        }
        used += (column > 0 ? margin : 0) + width;
        const std::shared_ptr<platform::WidgetProvider> provider = host->bundle()->provider(kind.kind);
        const std::shared_ptr<platform::WidgetView> view = host->bundle()->view(kind.kind);
        auto* preview = new QLabel(content);
        // A kind lacking a provider or a view keeps its texts and button, with an empty preview.
        if (provider && view) {
            const platform::WidgetEntryPtr entry = provider->snapshot(true);
            preview->setPixmap(
                QPixmap::fromImage(renderWidget(*view, *entry, kind.family, host->scheme(), devicePixelRatioF())));
        }
        auto* name = new QLabel(kind.displayName, content);
        name->setFont(style.title);
        auto* description = new QLabel(kind.description, content);
        description->setFont(style.body);
        QPalette secondary = colours;
        secondary.setColor(QPalette::WindowText, style.secondaryText);
        description->setPalette(secondary);
        description->setWordWrap(true);
        // Wrapped under its preview, with the height its lines need.
        description->setFixedWidth(width);
        description->setMinimumHeight(description->heightForWidth(description->width()));
        auto* add = new QPushButton(tr("Add to Desktop"), content);
        add->setFont(style.button);
        add->setStyleSheet(buttonSheet);
        add->setCursor(Qt::PointingHandCursor);
        // The kind's name is copied because the loop variable is gone by the time of a click.
        // screen() is asked at the click, so the widget goes to the screen the gallery is on by
        // then.
        connect(add, &QPushButton::clicked, this, [this, host, kind = kind.kind] { host->add(kind, screen()); });
        layout->addWidget(preview, 5 * row, column, Qt::AlignBottom | Qt::AlignLeft);
        layout->addWidget(name, 5 * row + 1, column, Qt::AlignLeft);
        layout->addWidget(description, 5 * row + 2, column, Qt::AlignTop | Qt::AlignLeft);
        layout->addWidget(add, 5 * row + 3, column, Qt::AlignLeft);
        ++column;
    }
    // Handed over only once its layout is filled, as QScrollArea expects.
    scroll->setWidget(content);

    // The whole gallery when the screen holds it; else as much as it holds,
    // the rest a scroll away, the window with its frame inside the screen.
    const QSize wanted = content->sizeHint();
    const QSize limit = available.size() - frameRoom;
    QSize size = wanted.boundedTo(limit);
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A cut height brings a vertical bar, which would take its width from the content and bring a
    // horizontal one too. With 606 x 1200 wanted, a limit of 1904 x 1032 and a bar of 16, the
    // window becomes 622 x 1032.
    if (size.height() < wanted.height())
        size.setWidth(std::min(size.width() + bar, limit.width()));
    if (size.width() < wanted.width())
        size.setHeight(std::min(size.height() + bar, limit.height()));
    resize(size);
    move(available.topLeft() + QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2));
}

void GalleryWindow::showFor(WidgetHost* host)
{
    // Clears itself when the window is deleted, so the call after a close builds a new gallery.
    static QPointer<GalleryWindow> gallery;
    if (!gallery) {
        gallery = new GalleryWindow(host);
        // The gallery has no parent, so closing it is what frees it.
        gallery->setAttribute(Qt::WA_DeleteOnClose);
    }
    gallery->show();
    gallery->raise();
}

} // namespace host
