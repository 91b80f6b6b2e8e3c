#include "station/FrmPesagem.h"

#include "station/Aplicacao.h"
#include "station/Dm.h"

namespace station {

Tfrmpesagem::Tfrmpesagem(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Pesagem"));
}

void Tfrmpesagem::FormCreate() {
    dm->tblsistema.Open();
}

}  // namespace station
