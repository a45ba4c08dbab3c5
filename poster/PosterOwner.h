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

// The services every poster uses, passed down by its owner.
struct PosterServices {
    WindowSystem &windowSystem;
    SettingsStore &store;
    Prompts &prompts;
    // Warns the user, once a run, that without a compositor the opacity has
    // no effect.
    CompositorNotice &compositorNotice;
    // One decoded picture shared by all the posters that show the same
    // file.
    PictureCache &pictures;
};

// What a poster asks of its owner.
class PosterOwner
{
public:
    virtual void newPoster() = 0;
    // Opens the clipboard's picture in a new poster.
    virtual void paste() = 0;
    // Brings back the poster closed last in this run, if there is one.
    virtual void reopenClosed() = 0;
    // The user closed this poster (its menu command or the window's close
    // box).
    virtual void closePoster(PosterWindow &poster) = 0;
    // The user quits the program; every poster is saved.
    virtual void quit() = 0;
    // Opens the transparency dialog for this poster.
    virtual void editOpacity(PosterWindow &poster) = 0;
    // Hides every poster, or shows them all again where they were.
    virtual void toggleHidden() = 0;
    // Shows the window that lists the keys and gestures.
    virtual void showKeyList() = 0;
    // How many posters are open, for the poster's menu.
    virtual int openPosterCount() const = 0;
    // How large a picture this poster may open now, given what the posters
    // already hold. windowSizeFor maps a picture's size to its window's size
    // (logical pixels). Use the result at once, while the poster and what it
    // holds are unchanged.
    virtual PictureLimits pictureLimits(const PosterWindow &poster,
                                        std::function<QSize(QSize)> windowSizeFor) = 0;

protected:
    ~PosterOwner() = default;
};

} // namespace qv
