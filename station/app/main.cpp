// The weighing station: creates the application objects and runs until the weighing screen closes.
#include "station/Aplicacao.h"
#include "station/Uteis.h"

int main(int argc, char** argv) {
    station::IgnorarSinalDeTamanhoDeArquivo();
    station::Aplicativo aplicativo(argc, argv);
    station::TObjetosAplicacao objetos;
    objetos.Criar();
    return objetos.Executar();
}
