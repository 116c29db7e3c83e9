// The module's code lives in the libraries linked into it; this unit only gives the target a source.
