/*
 * Renders a register shift's report (RelatorioCaixa) in two layouts and runs the dialog that shows
 * it. html builds the HTML that the dialog displays and that A4 prints. imprimirBobina draws
 * TextoRelatorio's plain text on an 80 mm strip as long as the text. imprimir picks the layout;
 * gravarPdf sends it through a PDF QPrinter into a temporary file that is then renamed, and salvar
 * places that file under pasta(). The dialog works on its own copy of the report, saves the PDF
 * the first time it is shown, and writes a typed cash count to the store before printing. F9
 * queues the text for the receipt printer. Keys from the window and from the count field both pass
 * through FormKeyDown first.
 */
#include "windows/uRelatorio.h"

#include "data/uPlataforma.h"
#include "printer/uCupom.h"
#include "printer/uFilaImpressao.h"
#include "printer/uImpressoraStore.h"
#include "report/uTextoRelatorio.h"
#include "ui/uMensagem.h"
#include "ui/uTeclado.h"
#include "ui_uRelatorio.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>

namespace ImpressaoRelatorio {

namespace {

// Every piece of report data goes through this before entering the HTML, so a name containing "<"
// or "&" shows as text rather than markup.
QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

// The text is escaped before the optional bold tags wrap it, so only those tags are markup.
// direita right-aligns the cell, for numbers.
QString celula(const QString& s, bool direita = false, bool negrito = false) {
    QString t = negrito ? QStringLiteral("<b>%1</b>").arg(esc(s)) : esc(s);
    return QStringLiteral("<td%1>%2</td>").arg(direita ? QStringLiteral(" align=\"right\"") : QString(), t);
}

// The first primeirasEsquerda headers are left-aligned and the rest right-aligned, to match the
// cells below. With six columns and 2, "Cód" and "Descrição" go left and the four amounts go
// right.
QString cabecalho(const QStringList& colunas, int primeirasEsquerda) {
    QString h = QStringLiteral("<tr style=\"background-color:#E4ECF2\">");
    for (int i = 0; i < colunas.size(); ++i)
        h += QStringLiteral("<th align=\"%1\">%2</th>")
                 .arg(i < primeirasEsquerda ? QStringLiteral("left") : QStringLiteral("right"),
                      esc(colunas[i]));
    return h + QStringLiteral("</tr>");
}

// Opening tag shared by every bordered table. Each user appends a header and rows, and closes the
// table itself.
const QString tabela =
    QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"1\" "
                   "style=\"border-collapse:collapse; border-color:#B8B8B8\">");

bool imprimirA4(const RelatorioCaixa& r, QPrinter& p, QString* erro) {
    p.setFullPage(false);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageOrientation(QPageLayout::Portrait);
    p.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QTextDocument doc;
    // The layout measures text against the printer before the HTML is set, so lines break at the
    // printer's resolution and not the screen's.
    doc.documentLayout()->setPaintDevice(&p);
    QFont fonte(QStringLiteral("DejaVu Sans"));
    fonte.setPointSizeF(10);
    // Spaced text is shaped without ligatures, so "fi" stays two letters for anyone searching the PDF.
    fonte.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    doc.setDefaultFont(fonte);
    doc.setHtml(html(r));
    // A page size in the printer's own pixels: the document is laid out for the page it is printed on.
    doc.setPageSize(p.pageLayout().paintRectPixels(p.resolution()).size());
    QPainter pintor;
    if (!pintor.begin(&p)) {
        *erro = QStringLiteral("Não foi possível abrir a impressora.");
        return false;
    }
    const QSizeF pagina = doc.pageSize();
    // Every page paints the same continuous layout, shifted up by i page heights and clipped to
    // that slice. With a page 3000 pixels tall, i = 1 translates by -3000 and shows y 3000 to
    // 6000. save/restore keeps the shifts from adding up. newPage runs for all pages but the
    // first, so no blank page leads.
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0) p.newPage();
        const QRectF trecho(0, i * pagina.height(), pagina.width(), pagina.height());
        pintor.save();
        pintor.translate(0, -trecho.top());
        pintor.setClipRect(trecho);
        QAbstractTextDocumentLayout::PaintContext contexto;
        contexto.clip = trecho;
        doc.documentLayout()->draw(&pintor, contexto);
        pintor.restore();
    }
    pintor.end();
    return true;
}

// The plain text on a strip 80 mm wide: a monospaced font sized so that a full line fits the paper.
bool imprimirBobina(const RelatorioCaixa& r, QPrinter& p, QString* erro) {
    // Trailing empty lines are dropped so the strip's length counts only printed lines. A text
    // ending in "\n" would otherwise split into a last empty item.
    QStringList linhas = TextoRelatorio::texto(r).split('\n');
    while (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    constexpr double larguraMm = 80, margemMm = 3;
    QFont fonte(QStringLiteral("DejaVu Sans Mono"));
    fonte.setStyleHint(QFont::Monospace);
    fonte.setPointSizeF(7.5);
    // Printer pixels per millimetre. At 1200 dpi that is about 47.2, so the 74 mm usable width is
    // about 3496 pixels.
    const double pxPorMm = p.resolution() / 25.4;
    const double util = (larguraMm - 2 * margemMm) * pxPorMm;
    {
        const QFontMetricsF fm(fonte, &p);
        const double largura = fm.horizontalAdvance(QString(TextoRelatorio::larguraPadrao, 'M'));
        if (largura > util) fonte.setPointSizeF(fonte.pointSizeF() * util / largura);
    }
    // Measured again at the final size. The strip's height is both margins plus one line spacing
    // per line, converted back to millimetres.
    const QFontMetricsF fm(fonte, &p);
    const double alturaMm = 2 * margemMm + linhas.size() * fm.lineSpacing() / pxPorMm;
    // A full page with zero margins puts the painter's origin at the paper's corner, and the
    // margins are drawn by hand. ExactMatch keeps the computed size instead of a nearby standard
    // size.
    p.setFullPage(true);
    p.setPageSize(QPageSize(QSizeF(larguraMm, alturaMm), QPageSize::Millimeter,
                            QStringLiteral("Bobina 80 mm"), QPageSize::ExactMatch));
    p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter pintor;
    if (!pintor.begin(&p)) {
        *erro = QStringLiteral("Não foi possível abrir a impressora.");
        return false;
    }
    pintor.setFont(fonte);
    // Metrics come from the painter's device once it is open. The first baseline sits one ascent
    // below the top margin, and each following line one line spacing lower.
    const QFontMetricsF fmp(fonte, pintor.device());
    double y = margemMm * pxPorMm + fmp.ascent();
    for (const QString& l : linhas) {
        pintor.drawText(QPointF(margemMm * pxPorMm, y), l);
        y += fmp.lineSpacing();
    }
    pintor.end();
    return true;
}

} // namespace

QString html(const RelatorioCaixa& r) {
    using namespace TextoRelatorio;
    const auto qtd = [](int n) { return QString::number(n); };
    // Codes are padded with zeros to three digits, so 7 becomes "007".
    const auto cod = [](int c) { return QStringLiteral("%1").arg(c, 3, 10, QChar('0')); };
    QString h = QStringLiteral("<html><body>");
    h += QStringLiteral("<h2 align=\"center\">%1</h2>").arg(esc(titulo()));

    h += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">");
    h += QStringLiteral("<tr>") + celula(QStringLiteral("Caixa:")) + celula(r.caixa.nomeCaixa, false, true) +
         celula(QStringLiteral("Número do caixa:")) + celula(QString::number(r.caixa.id), false, true) +
         QStringLiteral("</tr>");
    // The operator cell spans the remaining three columns of this four-column header table.
    h += QStringLiteral("<tr>") + celula(QStringLiteral("Operador:")) +
         QStringLiteral("<td colspan=\"3\"><b>%1 - %2</b></td>")
             .arg(r.caixa.vendedor)
             .arg(esc(r.caixa.nomeVendedor)) +
         QStringLiteral("</tr>");
    h += QStringLiteral("<tr>") + celula(QStringLiteral("Abertura:")) +
         celula(dataHora(r.caixa.abertura), false, true) + celula(QStringLiteral("Fechamento:")) +
         celula(fechamento(r.caixa), false, true) + QStringLiteral("</tr></table>");

    h += QStringLiteral("<h3>Vendas</h3>") + tabela +
         cabecalho({QStringLiteral("Situação"), QStringLiteral("Quantidade"), QStringLiteral("Valor")}, 1);
    const auto linhaVenda = [&](const QString& rotulo, const QString& n, const QString& valor, bool negrito) {
        return QStringLiteral("<tr>") + celula(rotulo, false, negrito) + celula(n, true, negrito) +
               celula(valor, true, negrito) + QStringLiteral("</tr>");
    };
    h += linhaVenda(QStringLiteral("Finalizadas"), qtd(r.finalizadas()), moeda(r.totalFinalizadas()), true);
    // Leading non-breaking spaces indent these two rows as parts of "Finalizadas". Ordinary spaces
    // would collapse in HTML.
    h += linhaVenda(QStringLiteral("\u00a0\u00a0\u00a0\u00a0Exportadas ao Telvo"), qtd(r.exportadas),
                    moeda(r.totalExportadas), false);
    h += linhaVenda(QStringLiteral("\u00a0\u00a0\u00a0\u00a0Não exportadas"), qtd(r.naoExportadas),
                    moeda(r.totalNaoExportadas), false);
    h += linhaVenda(QStringLiteral("Canceladas (valor dos itens)"), qtd(r.canceladas),
                    moeda(r.itensCancelados), false);
    // Open sales get a row only when there are any. This row and the items row leave the value
    // cell empty.
    if (r.abertas > 0)
        h += linhaVenda(QStringLiteral("Deixadas em aberto"), qtd(r.abertas), QString(), false);
    h += linhaVenda(QStringLiteral("Itens vendidos"), qtd(r.itensVendidos), QString(), false);
    h += QStringLiteral("</table>");

    h += QStringLiteral("<h3>Pagamentos por finalizadora</h3>") + tabela +
         cabecalho({QStringLiteral("Cód"), QStringLiteral("Descrição"), QStringLiteral("Pagamentos"),
                    QStringLiteral("Recebido"), QStringLiteral("Troco"), QStringLiteral("Líquido")},
                   2);
    // One row per finalizadora, in the report's order. The total row below takes its figures from
    // the report's own totals.
    for (const TotalFinalizadora& f : r.finalizadoras)
        h += QStringLiteral("<tr>") + celula(cod(f.codigo)) + celula(f.descricao) +
             celula(qtd(f.pagamentos), true) + celula(moeda(f.recebido), true) +
             celula(moeda(f.troco()), true) + celula(moeda(f.liquido), true) + QStringLiteral("</tr>");
    // The placeholder spans all six columns so the table keeps its shape, and the total row still
    // follows it.
    if (r.finalizadoras.isEmpty()) h += QStringLiteral("<tr><td colspan=\"6\">Nenhum pagamento.</td></tr>");
    h += QStringLiteral("<tr>") + celula(QString()) + celula(QStringLiteral("Total"), false, true) +
         celula(qtd(r.pagamentos()), true, true) + celula(moeda(r.totalRecebido()), true, true) +
         celula(moeda(r.trocoTotal()), true, true) + celula(moeda(r.totalLiquido()), true, true) +
         QStringLiteral("</tr></table>");
    h += QStringLiteral("<p>Troco dado: <b>%1</b></p>").arg(esc(moeda(r.trocoTotal())));

    h += QStringLiteral("<h3>Dinheiro na gaveta (finalizadora %1)</h3>").arg(cod(r.finalizadoraDinheiro)) +
         tabela;
    const auto linhaGaveta = [&](const QString& rotulo, const QString& valor, bool negrito) {
        return QStringLiteral("<tr>") + celula(rotulo, false, negrito) + celula(valor, true, negrito) +
               QStringLiteral("</tr>");
    };
    h += linhaGaveta(QStringLiteral("Fundo de troco e suprimentos"), moeda(r.caixa.troco), false);
    h += linhaGaveta(QStringLiteral("Sangrias"), moeda(r.caixa.sangria), false);
    h += linhaGaveta(QStringLiteral("Dinheiro líquido recebido"), moeda(r.dinheiroLiquido()), false);
    h += linhaGaveta(QStringLiteral("Esperado na gaveta"), moeda(r.esperadoGaveta()), true);
    // The counted and difference rows appear only when a count exists. diferenca() is dereferenced
    // here without a check, so it must hold a value whenever contagem does.
    if (r.contagem) {
        const Moeda d = *r.diferenca();
        h += linhaGaveta(QStringLiteral("Contado na gaveta (%1)").arg(dataHora(r.contagem->quando)),
                         moeda(r.contagem->valor), false);
        // rotuloDiferenca gives the label that tells the direction, so the amount is shown as a
        // magnitude: -12.50 prints as 12.50.
        h += linhaGaveta(rotuloDiferenca(d), moeda(d > Moeda() ? d : Moeda() - d), true);
    } else {
        h += linhaGaveta(QStringLiteral("Contado na gaveta"), QStringLiteral("não informado"), false);
    }
    h += QStringLiteral("</table>");

    h += QStringLiteral("<h3>Ocorrências</h3>") + tabela +
         cabecalho({QStringLiteral("Ação"), QStringLiteral("Quantidade"), QStringLiteral("Valor"),
                    QStringLiteral("Recusadas")},
                   1);
    for (const OcorrenciaAcao& o : r.ocorrencias)
        h += QStringLiteral("<tr>") + celula(o.nome) + celula(qtd(o.quantas), true) +
             celula(moeda(o.valor), true) + celula(qtd(o.recusadas), true) + QStringLiteral("</tr>");
    if (r.ocorrencias.isEmpty())
        h += QStringLiteral("<tr><td colspan=\"4\">Nenhuma ação que pede supervisor.</td></tr>");
    // The authorizations table follows the occurrences table directly, with no heading of its own.
    h += QStringLiteral("</table>") + tabela +
         cabecalho({QStringLiteral("Supervisor"), QStringLiteral("Autorizações")}, 1);
    for (const AutorizacoesSupervisor& a : r.autorizacoes)
        h += QStringLiteral("<tr>") + celula(QStringLiteral("%1 - %2").arg(a.supervisor).arg(a.nome)) +
             celula(qtd(a.quantas), true) + QStringLiteral("</tr>");
    if (r.autorizacoes.isEmpty()) h += QStringLiteral("<tr><td colspan=\"2\">Nenhuma autorização.</td></tr>");
    h += QStringLiteral("</table></body></html>");
    return h;
}

// Only Bobina80 goes to the strip; any other layout value prints A4.
bool imprimir(const RelatorioCaixa& r, LayoutRelatorio layout, QPrinter& impressora, QString* erro) {
    return layout == LayoutRelatorio::Bobina80 ? imprimirBobina(r, impressora, erro)
                                               : imprimirA4(r, impressora, erro);
}

bool gravarPdf(const RelatorioCaixa& r, LayoutRelatorio layout, const QString& arquivo, QString* erro) {
    const QFileInfo info(arquivo);
    // mkpath also succeeds when the folder already exists, so only a failure to create it stops
    // here.
    if (!QDir().mkpath(info.absolutePath())) {
        *erro = QStringLiteral("Não foi possível criar a pasta %1.").arg(info.absolutePath());
        return false;
    }
    // Written beside the target and moved over it, so a failure never leaves half a report behind.
    const QString temporario = info.absoluteFilePath() + QStringLiteral(".tmp");
    // A temporary file left by an earlier failed run is removed before writing.
    QFile::remove(temporario);
    {
        // The printer lives only in this block, so it is gone before the file's size is checked
        // and the file is renamed.
        QPrinter p(QPrinter::HighResolution);
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(temporario);
        p.setCreator(QStringLiteral("prevenda relatorio"));
        p.setDocName(TextoRelatorio::titulo());
        if (!imprimir(r, layout, p, erro)) {
            QFile::remove(temporario);
            return false;
        }
    }
    // QFile::rename does not overwrite an existing file, so the old report is removed first. An
    // empty temporary file counts as a failure too.
    QFile::remove(info.absoluteFilePath());
    if (QFileInfo(temporario).size() == 0 || !QFile::rename(temporario, info.absoluteFilePath())) {
        QFile::remove(temporario);
        *erro = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(arquivo);
        return false;
    }
    return true;
}

QString pasta() {
    return QDir(Plataforma::pastaWindows()).filePath(QStringLiteral("Relatorios"));
}

// *arquivo is set before writing, so it holds the attempted path even when writing fails.
bool salvar(const RelatorioCaixa& r, LayoutRelatorio layout, QString* arquivo, QString* erro) {
    *arquivo = QDir(pasta()).filePath(TextoRelatorio::nomeArquivo(r));
    return gravarPdf(r, layout, *arquivo, erro);
}

} // namespace ImpressaoRelatorio

// The dialog keeps a copy of the report, which later counts update together with the store.
// m_tamanhoDesenhado records the form's designed size for caberNaTela.
TfrmRelatorio::TfrmRelatorio(RelatorioStore& store, const RelatorioCaixa& relatorio,
                             const ConfiguracaoRelatorio& config, QWidget* parent)
    : QDialog(parent), ui(new Ui::TfrmRelatorio), m_store(store), m_relatorio(relatorio), m_config(config) {
    ui->setupUi(this);
    m_tamanhoDesenhado = size();
    setWindowTitle(TextoRelatorio::titulo() + QStringLiteral(" - caixa %1").arg(m_relatorio.caixa.id));
    ui->edtContado->installEventFilter(this);
    // This setText runs before the connect below, so it triggers nothing. That is why
    // edtContadoChange is called once by hand.
    if (m_relatorio.contagem) ui->edtContado->setText(m_relatorio.contagem->valor.formata2());
    connect(ui->edtContado, &QLineEdit::textChanged, this, [this] { edtContadoChange(); });
    mostrarRelatorio();
    edtContadoChange();
    // A configured warning takes the status line, and FormShow then leaves it there instead of
    // "Salvo em".
    if (!m_config.aviso.isEmpty()) ui->lbSituacao->setText(m_config.aviso);
    caberNaTela();
}

void TfrmRelatorio::caberNaTela() {
    const QScreen* tela = screen();
    if (!tela) return;
    const QRect livre = tela->availableGeometry();
    // The frame is known only once the window is shown; until then a title bar's worth is kept free.
    const QRect moldura = frameGeometry();
    // Before the window is shown, the frame equals the client size, so fixed margins stand in for
    // the frame. Worked example: a free area of 1366x728, margins of (4,32,4,4) and a designed
    // size of 1024x768 give 1024x692; the outer size is 1032x728, placed 167 pixels from the left
    // and at the top.
    const QMargins margens =
        moldura.size() != size()
            ? QMargins(geometry().left() - moldura.left(), geometry().top() - moldura.top(),
                       moldura.right() - geometry().right(), moldura.bottom() - geometry().bottom())
            : QMargins(4, 32, 4, 4);
    // The designed size where the screen has room for it; the report scrolls inside whatever is left.
    const QSize tamanho = m_tamanhoDesenhado.boundedTo(livre.size().shrunkBy(margens));
    resize(tamanho);
    // A window's position is its frame's.
    const QSize externo = tamanho.grownBy(margens);
    move(livre.left() + (livre.width() - externo.width()) / 2,
         livre.top() + (livre.height() - externo.height()) / 2);
}

TfrmRelatorio::~TfrmRelatorio() {
    delete ui;
}

// Setting new HTML resets the scroll position, so it is restored to keep the reader's place after
// a count is stored.
void TfrmRelatorio::mostrarRelatorio() {
    const int posicao = ui->txtRelatorio->verticalScrollBar()->value();
    ui->txtRelatorio->setHtml(ImpressaoRelatorio::html(m_relatorio));
    ui->txtRelatorio->verticalScrollBar()->setValue(posicao);
}

// On failure the path is cleared, so arquivoSalvo and the status texts never name a file that was
// not written.
bool TfrmRelatorio::salvarArquivo() {
    QString erro;
    if (!ImpressaoRelatorio::salvar(m_relatorio, m_config.layout, &m_arquivoSalvo, &erro)) {
        m_arquivoSalvo.clear();
        Mensagem::informa(erro, Mensagem::Tipo::Erro);
        return false;
    }
    return true;
}

// Focus goes to the count field on every show, but the PDF is saved only on the first. The flag is
// set before saving, so a failed save is not retried on later shows.
void TfrmRelatorio::FormShow() {
    ui->edtContado->setFocus();
    ui->edtContado->selectAll();
    if (m_salvouAoMostrar) return;
    m_salvouAoMostrar = true;
    if (salvarArquivo() && m_config.aviso.isEmpty())
        ui->lbSituacao->setText(QStringLiteral("Salvo em %1").arg(m_arquivoSalvo));
}

// With an empty field the label shows the expected amount; with a readable value, the difference;
// otherwise "Valor inválido". The colour follows the label "Falta" or "Sobra", and any other label
// keeps the default.
void TfrmRelatorio::edtContadoChange() {
    const QString texto = ui->edtContado->text();
    QString cor = QStringLiteral("#01577D");
    QString mostrado;
    if (texto.trimmed().isEmpty()) {
        mostrado = QStringLiteral("Esperado: ") + TextoRelatorio::moeda(m_relatorio.esperadoGaveta());
    } else if (const auto contado = TextoRelatorio::lerValorContado(texto)) {
        // Counted minus expected: counting 95 against an expected 100 gives -5.
        const Moeda d = *contado - m_relatorio.esperadoGaveta();
        mostrado = TextoRelatorio::diferenca(d);
        const QString rotulo = TextoRelatorio::rotuloDiferenca(d);
        cor = rotulo == QLatin1String("Falta")   ? QStringLiteral("#B00020")
              : rotulo == QLatin1String("Sobra") ? QStringLiteral("#046B04")
                                                 : cor;
    } else {
        mostrado = QStringLiteral("Valor inválido");
        cor = QStringLiteral("#B00020");
    }
    ui->lbDiferenca->setText(mostrado);
    ui->lbDiferenca->setStyleSheet(QStringLiteral("color: %1").arg(cor));
}

bool TfrmRelatorio::enviarImpressora(QString* destino, QString* erro) {
    QPrinter impressora(QPrinter::HighResolution);
    // A PDF target set by definirImpressoraPdf bypasses the system printers entirely.
    if (!m_impressoraPdf.isEmpty()) {
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(m_impressoraPdf);
        *destino = m_impressoraPdf;
    } else {
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            *erro = QStringLiteral("Nenhuma impressora instalada.");
            return false;
        }
        // Without a configured name, the QPrinter keeps the system default printer. The error text
        // below depends on whether a name was configured.
        if (!m_config.impressora.isEmpty()) impressora.setPrinterName(m_config.impressora);
        if (!impressora.isValid() || impressora.outputFormat() != QPrinter::NativeFormat) {
            *erro = m_config.impressora.isEmpty()
                        ? QStringLiteral("Nenhuma impressora padrão definida.")
                        : QStringLiteral("Impressora \"%1\" não encontrada.").arg(m_config.impressora);
            return false;
        }
        *destino = impressora.printerName();
    }
    impressora.setDocName(TextoRelatorio::titulo() + QStringLiteral(" %1").arg(m_relatorio.caixa.id));
    return ImpressaoRelatorio::imprimir(m_relatorio, m_config.layout, impressora, erro);
}

// The order matters here. First the typed count is checked. It is stored and shown only when it is
// new or changed. Next the PDF is saved, so it includes the count, and only then does printing
// start.
bool TfrmRelatorio::imprimirRelatorio() {
    const QString texto = ui->edtContado->text();
    if (!texto.trimmed().isEmpty()) {
        const auto contado = TextoRelatorio::lerValorContado(texto);
        if (!contado) {
            Mensagem::informa(TextoRelatorio::valorContadoInvalido(texto), Mensagem::Tipo::Aviso);
            ui->edtContado->setFocus();
            ui->edtContado->selectAll();
            return false;
        }
        // An unchanged count is not written again, so pressing Enter twice does not rewrite the
        // store or its time.
        if (!m_relatorio.contagem || m_relatorio.contagem->valor != *contado) {
            const QDateTime agora = QDateTime::currentDateTime();
            QString erro;
            if (!m_store.gravarContagem(m_relatorio.caixa.id, *contado, agora, &erro)) {
                Mensagem::informa(erro, Mensagem::Tipo::Erro);
                ui->edtContado->setFocus();
                return false;
            }
            // The local copy takes the same time that was stored, so the report and the store
            // agree.
            m_relatorio.contagem = ContagemCaixa{*contado, agora};
            mostrarRelatorio();
        }
    }
    // A failed save has already shown its message, but it does not stop printing.
    const bool salvo = salvarArquivo();
    QString destino, erro;
    if (!enviarImpressora(&destino, &erro)) {
        Mensagem::informa(
            erro + (salvo ? QStringLiteral(" O relatório foi salvo em %1.").arg(m_arquivoSalvo) : QString()),
            Mensagem::Tipo::Aviso);
        ui->lbSituacao->setText(salvo ? QStringLiteral("Não impresso; salvo em %1").arg(m_arquivoSalvo)
                                      : QStringLiteral("Não impresso nem salvo"));
        ui->edtContado->setFocus();
        return false;
    }
    ui->lbSituacao->setText(salvo ? QStringLiteral("Impresso em %1; salvo em %2").arg(destino, m_arquivoSalvo)
                                  : QStringLiteral("Impresso em %1").arg(destino));
    ui->edtContado->setFocus();
    ui->edtContado->selectAll();
    return true;
}

bool TfrmRelatorio::imprimirNaImpressoraDeCupom() {
    const std::optional<ConfigImpressora> c = ImpressoraStore(m_store.conexao()).ler();
    // The printer settings are read from the store on every F9, so a change in the settings
    // applies without reopening the window.
    if (!c || !c->ativa()) {
        Mensagem::informa(
            QStringLiteral("Nenhuma impressora de cupom configurada (Configurações, aba Impressora)."),
            Mensagem::Tipo::Aviso);
        return false;
    }
    // The queue is created on first use and parented to the window. It is connected only once, so
    // later F9 presses reuse it without adding handlers.
    if (!m_fila) {
        m_fila = new FilaImpressao(this);
        connect(m_fila, &FilaImpressao::concluido, this,
                [this](int, const QString&, const TransporteImpressora::Resultado& r) {
                    ui->lbSituacao->setText(r.ok ? QStringLiteral("Enviado à impressora de cupom")
                                                 : TransporteImpressora::textoFalha(r));
                });
    }
    ui->lbSituacao->setText(QStringLiteral("Imprimindo na impressora de cupom…"));
    // The text is formatted at the printer's column count, encoded by Cupom and queued. True is
    // returned once the job is queued, before any result arrives.
    m_fila->enfileirar(
        c->destino,
        Cupom::codificar(Cupom::montarTexto(TextoRelatorio::texto(m_relatorio, c->colunas), c->colunas),
                         c->pagina()),
        QStringLiteral("relatório do caixa %1").arg(m_relatorio.caixa.id));
    return true;
}

void TfrmRelatorio::rolar(int paginas) {
    QScrollBar* barra = ui->txtRelatorio->verticalScrollBar();
    // One pageStep per page. QScrollBar clamps the value, so scrolling up at the top stays at 0.
    barra->setValue(barra->value() + paginas * barra->pageStep());
}

// A key counts as handled when key is zeroed and keyChar cleared; callers check both. Only F9 and
// Esc are taken here.
void TfrmRelatorio::FormKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers) {
    if (key == Teclado::F9) {
        key = 0;
        keyChar.clear();
        imprimirNaImpressoraDeCupom();
        return;
    }
    if (key != Teclado::Esc) return;
    key = 0;
    keyChar.clear();
    reject();
}

void TfrmRelatorio::edtContadoKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers) {
    if (key != Teclado::Enter) return;
    key = 0;
    keyChar.clear();
    imprimirRelatorio();
}

bool TfrmRelatorio::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() != QEvent::KeyPress || objeto != ui->edtContado)
        return QDialog::eventFilter(objeto, evento);
    auto* e = static_cast<QKeyEvent*>(evento);
    // PageUp and PageDown scroll the report while the focus stays in the count field.
    if (e->key() == Qt::Key_PageDown || e->key() == Qt::Key_PageUp) {
        rolar(e->key() == Qt::Key_PageDown ? 1 : -1);
        return true;
    }
    int key = Teclado::codigoVirtual(e);
    QString keyChar = Teclado::caractere(e);
    FormKeyDown(key, keyChar, e->modifiers());
    // The window's keys come first. Enter then reaches the field handler and prints, and the field
    // itself never sees a consumed key.
    if (key != 0 || !keyChar.isEmpty()) edtContadoKeyDown(key, keyChar, e->modifiers());
    return key == 0 && keyChar.isEmpty();
}

void TfrmRelatorio::keyPressEvent(QKeyEvent* evento) {
    int key = Teclado::codigoVirtual(evento);
    QString keyChar = Teclado::caractere(evento);
    FormKeyDown(key, keyChar, evento->modifiers());
    // Keys consumed by FormKeyDown stop here and never reach QDialog.
    if (key == 0 && keyChar.isEmpty()) return;
    // Enter anywhere in the window prints, as in the field.
    if (key == Teclado::Enter) {
        imprimirRelatorio();
        return;
    }
    QDialog::keyPressEvent(evento);
}

// caberNaTela runs again once the frame exists, so its margins are real, and FormShow runs after
// that.
void TfrmRelatorio::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    caberNaTela();
    FormShow();
}
