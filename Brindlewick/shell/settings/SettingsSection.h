#pragma once

#include <QWidget>

// One group of the settings form: its rows on a rounded card, lighter than
// the form's background in light and dark palettes alike, so that fields
// and check boxes (drawn on the base colour) stand out on it.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    // The card's colour role and the form background's under `palette`.
    static QPalette::ColorRole cardRole(const QPalette& palette);
    static QPalette::ColorRole backgroundRole(const QPalette& palette);

    static constexpr int cornerRadius = 8;
    static constexpr int padding = 8;

    explicit SettingsSection(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
