// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CHyperLink: a static text that draws itself as a link (blue, underlined,
// on its parent's background), shows the hand cursor over all of itself and,
// on a left button press, opens its current text as a URL; when that fails
// the text goes to the clipboard. Given the focus, it draws a focus frame and
// opens on Space or Enter the same way. A screen reader sees it as a link
// named by its text, with a press action that opens it.

#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

class QPainter;

// Static-control styles kept by CHyperLink; only the low byte is used.
inline constexpr std::uint32_t SS_LEFT = 0x00;
inline constexpr std::uint32_t SS_CENTER = 0x01;
inline constexpr std::uint32_t SS_RIGHT = 0x02;
inline constexpr std::uint32_t SS_NOPREFIX = 0x80;

// Hit-test code of a point that belongs to the control's client area.
inline constexpr int HTCLIENT = 1;

// The link colour as COLORREF 0x00BBGGRR: pure blue.
inline constexpr std::uint32_t kLinkColorref = 0x00FF0000u;

// Hot spot of the hand cursor image: the tip of the index finger.
inline constexpr int kHandCursorHotX = 6;
inline constexpr int kHandCursorHotY = 0;

// Qt resource path of cursor resource `cursorId` (":/cursors/<id>.xpm").
QString CursorResourcePath(int cursorId);

class CHyperLink : public QLabel {
    Q_OBJECT
public:
    // Opens a URL; false means it could not be opened.
    using Opener = std::function<bool(const QUrl&)>;

    // Loads the hand cursor from cursor resource `cursorId`; a missing
    // resource leaves the cursor empty (a blank cursor over the control).
    explicit CHyperLink(int cursorId, QWidget* parent = nullptr);
    ~CHyperLink() override;

    // The static style; style & 0xFF in {SS_LEFT, SS_CENTER, SS_RIGHT} is drawn
    // as a link, any other low byte with the parent's default colours.
    void SetStyle(std::uint32_t style);
    std::uint32_t GetStyle() const { return m_style; }

    // Control id within its dialog.
    void SetDlgCtrlID(int id) { m_ctrlId = id; }
    int GetDlgCtrlID() const { return m_ctrlId; }

    // Colouring request: false leaves the painter to the default colouring;
    // true after selecting the underlined font, the blue pen and no
    // background into `painter`. The underlined font is made on the first
    // request that colours and kept from then on.
    bool CtlColor(QPainter& painter);
    int OnNcHitTest(const QPoint& point) const;
    bool OnSetCursor();
    void OnLButtonDown();

    // The underlined font, once made.
    const std::optional<QFont>& LinkFont() const { return m_font; }
    // The loaded hand cursor; empty if loading failed.
    const std::optional<QCursor>& HandCursor() const { return m_hCursor; }

    // Replaces the URL opener (QDesktopServices::openUrl); an empty function
    // restores it. For tests.
    static void SetOpener(Opener opener);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<QFont> m_font;
    std::optional<QCursor> m_hCursor;
    std::uint32_t m_style = SS_LEFT;
    int m_ctrlId = 0;
};
