// The printer component's settings objects for barcodes, QR codes, stored logos, the cash drawer and
// page mode. Generators read them through their owning component.
#pragma once

#include <cstdint>

namespace perif {

// Page-mode print direction. Held in one byte: the "<mp_direcao>" block stores any low byte unchecked.
enum TPerifPosDirecao : uint8_t {
    dirEsquerdaParaDireita,
    dirTopoParaBaixo,
    dirDireitaParaEsquerda,
    dirBaixoParaTopo,
};

class TPerifConfigQRCode {
public:
    int ErrorLevel() const { return FErrorLevel; }
    int LarguraModulo() const { return FLarguraModulo; }
    int Tipo() const { return FTipo; }

    void SetErrorLevel(int valor);     // limited to 0..3
    void SetLarguraModulo(int valor);  // limited to 1..16
    void SetTipo(int valor);           // 2 for 2 or more, else 1

private:
    int FErrorLevel = 0;
    int FLarguraModulo = 4;
    int FTipo = 2;
};

struct TPerifConfigLogo {
    uint8_t FatorX = 1;
    uint8_t FatorY = 1;
    bool IgnorarLogo = false;
    uint8_t KeyCode1 = 32;
    uint8_t KeyCode2 = 32;
};

struct TPerifConfigGaveta {
    bool SinalInvertido = false;
    uint8_t TempoOFF = 200;
    uint8_t TempoON = 50;
};

struct TPerifConfigModoPagina {
    TPerifPosDirecao Direcao = dirEsquerdaParaDireita;
    uint8_t EspacoEntreLinhas = 0;
    int Largura = 0;
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
};

// Bar height and width 0 mean the model's default.
struct TPerifECFConfigBarras {
    bool MostrarCodigo = false;
    int Altura = 0;
    int LarguraLinha = 0;
    int Margem = 0;
};

}  // namespace perif
