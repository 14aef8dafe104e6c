#include "app/uInicio.h"

int main(int argc, char** argv) { return executarPrograma(argc, argv); }
