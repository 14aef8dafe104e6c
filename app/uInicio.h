#pragma once

// Start-up order: local, catalogue and server data modules, then the main window; then the event loop.
int executarPrograma(int argc, char** argv);
