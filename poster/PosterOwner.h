#pragma once

#include "picture/PictureLoader.h"

#include <functional>

namespace qv
{

class CompositorNotice;
class PictureCache;
class PosterWindow;
class Prompts;
class SettingsStore;
class WindowSystem;

// What every poster works with, handed down by its owner.
struct PosterServices {
    WindowSystem &windowSystem;
    SettingsStore &store;
    Prompts &prompts;
    // Tells the user once that no compositor shows an opacity.
    CompositorNotice &compositorNotice;
    // One decoded picture for all the posters that show the same file.
    PictureCache &pictures;
};

// What a poster asks of the one that owns it.
class PosterOwner
{
public:
    virtual void newPoster() = 0;
    // Opens the clipboard's picture in a new poster.
    virtual void paste() = 0;
    // Brings back the poster closed last in this run, if there is one.
    virtual void reopenClosed() = 0;
    // The user closes this poster (its menu command or the window's close box).
    virtual void closePoster(PosterWindow &poster) = 0;
    // The user ends the program: every poster is saved.
    virtual void quit() = 0;
    // Opens the transparency dialog for this poster.
    virtual void editOpacity(PosterWindow &poster) = 0;
    // Hides every poster, or shows them all again where they were.
    virtual void toggleHidden() = 0;
    // Shows the window that lists the keys and gestures.
    virtual void showKeyList() = 0;
    // How many posters are open, for the poster's menu.
    virtual int openPosterCount() const = 0;
    // How large a picture this poster may open now, with what the posters
    // already hold. windowSizeFor gives its window's size (logical pixels)
    // for a picture's. Used at once, while the poster and what it holds stay.
    virtual PictureLimits pictureLimits(const PosterWindow &poster,
                                        std::function<QSize(QSize)> windowSizeFor) = 0;

protected:
    ~PosterOwner() = default;
};

} // namespace qv
