#pragma once

#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QColor;
class QWidget;

namespace platform::window {
class PictureLayer;
class SpriteLayer;
} // namespace platform::window

// What differs between window systems (X11, Wayland, none): keeping the covers over everything,
// the layers their pictures and steps are drawn by, whether windows are composited. One
// implementation is picked once, at first use, from the Qt platform in use (pick.cpp); nothing
// else asks which it is. The base class does what Qt alone can do and serves for Qt's offscreen
// platform in tests.
namespace platform {

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Frameless, above ordinary windows, no taskbar entry. Before w is first shown.
    virtual void makeCover(QWidget* w);
    // Puts w over the monitor at geometry (desktop pixels), panels included.
    virtual void coverMonitor(QWidget* w, const QRect& geometry);
    // Above every window that is not itself on top; asserted again on each call.
    virtual void setTopmost(QWidget* w);
    // Opacity in 1..255 of 255; w keeps taking mouse input at any opacity.
    virtual void setOpacity(QWidget* w, std::uint8_t alpha);

    // w is about to be mapped (from its show event): keep it out of taskbars and pagers.
    virtual void beforeMap(QWidget* w);
    // The covers now shown, the one holding the keyboard focus (or due to) first. From here on,
    // nothing may stay above them, and the focus comes back to the first when it leaves the
    // program for a window they hide.
    virtual void coversChanged(const std::vector<QWidget*>& covers);
    // w, a cover, has been asked to fill geometry (desktop pixels). A window manager may put
    // a full-screen window elsewhere when monitors come and go; where the window system can
    // see that, it asks again until the window stands there.
    virtual void placed(QWidget* w, const QRect& geometry);
    // Makes dialog belong to owner: transient for it, so that it stays above it. Call before
    // dialog is shown.
    virtual void setOwner(QWidget* dialog, QWidget* owner);
    // Gives the keyboard focus to the cover w, without grabbing anything.
    virtual void focus(QWidget* w);
    // Whether a cover goes where coverMonitor's geometry says; false where the window system
    // itself puts each cover over a whole output (Wayland), so that monitors made up of parts
    // of one output mean nothing to it.
    virtual bool placesByGeometry();
    // The monitor's own part of the desktop's work area, when the window system knows it
    // better than Qt's available geometry does; nullopt otherwise.
    virtual std::optional<QRect> workArea(const QRect& monitor);
    // The program has finished with status and holds nothing unsaved (settings are written as
    // they change). Ends the process here where the window system's own teardown may never
    // finish; returns where it is safe to go on.
    virtual void endProgram(int status);

    // The cheapest sprite layer the window system offers for surface; see SpriteLayer.
    virtual std::unique_ptr<window::SpriteLayer> spriteLayer(QWidget* surface,
                                                             const QColor& background);
    // The cheapest picture layer it offers for image; see PictureLayer.
    virtual std::unique_ptr<window::PictureLayer> pictureLayer(QWidget* image);
    // Whether the two above are layers of its own, which draw past the toolkit; false where
    // they are the toolkit's (a surface a layer of its own cannot serve gets the toolkit's all
    // the same).
    virtual bool ownLayers();
    // Whether it composites the windows, so that a nearly transparent window shows the desktop
    // behind it; true where it cannot be told. Asked again at each call.
    virtual bool composites();
};

// The window system in use, picked at the first call once the application object exists.
WindowSystem& windowSystem();
// Installs ws (not owned) for tests; nullptr restores the one chosen for the platform.
void setWindowSystem(WindowSystem* ws);

} // namespace platform
