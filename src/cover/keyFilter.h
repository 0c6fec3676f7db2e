#pragma once

class QEvent;

namespace platform::forms {
class Form;
}

namespace cover {

// The cover windows' key filter. A key press of Esc unloads form; every other key press,
// modifiers alone and repeats included, beeps and is discarded. Returns true for every key
// press, false for any other event. Called from the form's event() so that Tab, which Qt would
// spend on focus, is filtered too.
bool filterKey(platform::forms::Form& form, QEvent* event);

} // namespace cover
