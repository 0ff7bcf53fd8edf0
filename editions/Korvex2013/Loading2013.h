#pragma once
// The 2013 edition's Load panel: no "Holded Port" box (Connect opens the port itself), the
// modules named "Main" and "Main.Slave #1" to "#4" in a narrower list, the caption "Loading",
// and a module choice that goes to the presenter alone (the Connect frame carries none).
// So it has two states: disconnected (module list and Connect enabled, also at start) and
// connected (Disconnect and the two "..." buttons, Write and Read once their file is chosen).

#include "loading/Loading.h"

class TdlgLoading2013 : public TdlgLoading {
    Q_OBJECT
public:
    explicit TdlgLoading2013(QWidget *parent = nullptr);
};
