#pragma once

// The web view (Chromium underneath) will not start its sandbox for the
// root user and ends the whole program on the first HTML mail. Run as
// root, the program starts the view without it, as the variable
// QTWEBENGINE_DISABLE_SANDBOX does. The view runs no scripts and loads
// nothing from the network either way. Called before the application
// object exists; true when the sandbox was switched off here.
bool switchOffWebViewSandboxForRoot();
