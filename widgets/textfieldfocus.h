#pragma once

// Whether the keyboard focus is in a field that takes typed text (a line
// edit, a number field, a text area): window keys then belong to the field.
bool textFieldHasFocus();
