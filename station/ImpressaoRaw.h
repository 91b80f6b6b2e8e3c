// Receipts reach the printer as one raw print job: the file the printer component rendered is sent
// byte for byte to a print queue (CUPS), under the document name "TA - NFC-e - Doc.".
#pragma once

#include <string>

#include "platform/Bytes.h"

namespace station {

// Sends the file `arquivo` to the queue `impressora`, or to the queue named by `path`.`nfce_porta_40`
// when `impressora` is empty. A queue that does not exist or refuses the job, a job the spooler loses
// on the way (writing or finishing it), and a print service that has not accepted the whole job within
// its limit show "Impressora não encontrada", log why and return; the job is then cancelled, and the
// call waits perif::espera::kReciboImpressao at most. So does a job cancelled before the print
// service took its whole document, a job the print service holds back (the log says "foi retido"),
// and a job whose identifier the system's random source cannot give. A receipt sent whole whose
// answer came late or was lost is printed when the print service prints it or has printed it: no
// message, a line in the log; when its fate cannot be learnt in time and it is not known to be held,
// "O comprovante pode ainda ser impresso: confira a impressora antes de pesar novamente" shows
// instead, and the log says why.
// A file that cannot be read raises (std::system_error) and no job is printed; an empty file prints
// nothing.
void ImprimirArquivoRaw(const std::string& arquivo, const std::string& impressora);

// Every byte of the file, in order; a file that cannot be read raises std::system_error with the
// system's error code.
perif::ByteString LerArquivoCupom(const std::string& arquivo);

}  // namespace station
