#pragma once

class ParamTree;

// Gives every stored parameter of the tree a valid value that differs from
// its default and, through `salt`, from other calls. False (with a warning)
// when the tree holds a node kind this helper cannot change.
bool scrambleStoredParams(ParamTree &tree, int salt);
