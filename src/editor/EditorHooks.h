#pragma once

class EditorSystem;

// What the editor lends the libraries below it: the room manager's editor
// hooks and the component panel's, filled in field by field so that the
// hooks other parts of the editor install stay as they are.
namespace EditorHooks
{
void Install(EditorSystem& editor);
}
