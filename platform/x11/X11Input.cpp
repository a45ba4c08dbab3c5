// Click-through windows get an empty input shape unless Ctrl alone is held.
// The keys held down come from XInput 2's raw key events on the root
// window, which reach a client whichever window has the focus, without a
// grab. Also the windows' stacking order as the window manager reports it.
#include "platform/x11/X11Connection.h"

#include "core/ViewKeys.h"

#include <xcb/shape.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <utility>

namespace qv
{

void X11WindowSystem::Connection::rawKey(xcb_keycode_t key, bool pressed)
{
    if (pressed)
        heldKeys.insert(key);
    else
        heldKeys.remove(key);
    const bool alone = controlAloneHeld(heldKeys, controlKeys);
    if (alone == controlAlone)
        return;
    controlAlone = alone;
    if (controlChanged)
        controlChanged();
}

void X11WindowSystem::Connection::genericEvent(const xcb_generic_event_t *event)
{
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (inputOpcode == 0 || generic->extension != inputOpcode)
        return;
    if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS || generic->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
        const auto *raw = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
        rawKey(static_cast<xcb_keycode_t>(raw->detail), generic->event_type == XCB_INPUT_RAW_KEY_PRESS);
    }
}

bool X11WindowSystem::watchKeys()
{
    if (m_x->inputOpcode != 0)
        return true;
    const xcb_query_extension_reply_t *input = xcb_get_extension_data(m_x->conn, &xcb_input_id);
    if (!input || !input->present)
        return false;
    // From version 2.1 on, raw events reach every client that selects them,
    // even during grabs. The server rejects a version lower than one the
    // connection requested earlier (Qt requests its own), so ask for the
    // latest and let the server answer with what it supports.
    auto *version =
        xcb_input_xi_query_version_reply(m_x->conn, xcb_input_xi_query_version(m_x->conn, 2, 4), nullptr);
    const bool recent = version && (version->major_version > 2 ||
                                    (version->major_version == 2 && version->minor_version >= 1));
    std::free(version);
    if (!recent)
        return false;
    // The keycodes of Ctrl in the current modifier map.
    auto *mapping = xcb_get_modifier_mapping_reply(m_x->conn, xcb_get_modifier_mapping(m_x->conn), nullptr);
    if (mapping) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        constexpr int ControlIndex = 2; // Shift, Lock, Control, Mod1 ... Mod5
        for (int i = 0; i < perModifier; ++i) {
            if (const xcb_keycode_t code = codes[ControlIndex * perModifier + i])
                m_x->controlKeys.insert(code);
        }
        std::free(mapping);
    }
    // Raw events come from the physical (slave) devices, and Qt selects
    // events for all devices on the root window itself, so keep Qt's mask
    // and add the raw key events to it.
    uint32_t mask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
    auto *selected = xcb_input_xi_get_selected_events_reply(
        m_x->conn, xcb_input_xi_get_selected_events(m_x->conn, m_x->root), nullptr);
    if (selected) {
        for (auto it = xcb_input_xi_get_selected_events_masks_iterator(selected); it.rem > 0;
             xcb_input_event_mask_next(&it)) {
            if (it.data->deviceid == XCB_INPUT_DEVICE_ALL && it.data->mask_len >= 1)
                mask |= xcb_input_event_mask_mask(it.data)[0];
        }
        std::free(selected);
    }
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } select{{XCB_INPUT_DEVICE_ALL, 1}, mask};
    xcb_input_xi_select_events(m_x->conn, m_x->root, 1, &select.head);
    m_x->inputOpcode = input->major_opcode;
    m_x->controlChanged = [this] {
        for (const xcb_window_t window : std::as_const(m_x->clickThrough))
            applyClickThrough(window);
        m_x->flush();
    };
    return true;
}

void X11WindowSystem::applyClickThrough(quint32 window)
{
    if (m_x->clickThrough.contains(window) && !m_x->controlAlone) {
        xcb_shape_rectangles(m_x->conn, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             window, 0, 0, 0, nullptr);
    } else {
        // Without an input shape the window gets input wherever it is drawn.
        xcb_shape_mask(m_x->conn, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_NONE);
    }
}

void X11WindowSystem::setClickThrough(QWidget *window, bool through)
{
    if (!m_x->conn)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (through == m_x->clickThrough.contains(id))
        return;
    // Without watching the keys, Ctrl could not make the window clickable
    // again, so fall back to Qt's input transparency.
    if (through && !watchKeys()) {
        QtWindowSystem::setClickThrough(window, through);
        return;
    }
    if (through)
        m_x->clickThrough.insert(id);
    else
        m_x->clickThrough.remove(id);
    applyClickThrough(id);
    m_x->flush();
}

QList<QWidget *> X11WindowSystem::inStackingOrder(const QList<QWidget *> &windows) const
{
    if (!m_x->conn)
        return windows;
    if (!m_x->clientListStacking)
        m_x->clientListStacking = m_x->intern("_NET_CLIENT_LIST_STACKING");
    QList<xcb_window_t> stacking;
    auto cookie =
        xcb_get_property(m_x->conn, 0, m_x->root, m_x->clientListStacking, XCB_ATOM_WINDOW, 0, 1 << 16);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(m_x->conn, cookie, nullptr)) {
        if (reply->format == 32) {
            const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
            stacking = QList<xcb_window_t>(ids, ids + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    // Windows missing from the list keep their order after the listed ones.
    QList<std::pair<qsizetype, qsizetype>> places; // index in the list, index in windows
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const qsizetype at = stacking.indexOf(static_cast<xcb_window_t>(windows[i]->internalWinId()));
        places.append({at < 0 ? stacking.size() : at, i});
    }
    std::sort(places.begin(), places.end());
    QList<QWidget *> ordered;
    ordered.reserve(windows.size());
    for (const auto &place : std::as_const(places))
        ordered.append(windows[place.second]);
    return ordered;
}

} // namespace qv
