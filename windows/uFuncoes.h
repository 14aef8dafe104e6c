#pragma once

// The system's function codes: the number typed before "/" on the sale page, or the code a key is bound to.
// One table serves the dispatcher, the side menu's captions and the settings window's key boxes, so a new
// function is one more row here (and one more box in the settings form when a key can be bound to it).
namespace Funcoes {

// What the main window runs for a code.
enum class Acao {
    AberturaCaixa,
    FundoCaixa,
    Sangria,
    CancelaItem,
    CancelaVenda,
    FechamentoCaixa,
    SubTotal,
    ExportaVenda,
    ConsultaDescricao,
    ConsultaCodigo,
    ConsultaPreco,
    Configuracao,
    VendasPendentes,
    MenuLateral,
    Reimprimir,
    AtualizaCatalogo,
};

struct Funcao {
    int codigo;
    const char* legenda; // UTF-8, as the side menu shows it after the key name
    const char* caixa;   // object name of the settings box that binds a key to it; nullptr when none does
    const char* botao;   // object name of the side-menu button; nullptr when there is none
    Acao acao;
};

// In the order the settings window saves its boxes (it refuses a key chosen in two boxes).
// Codes without a box (the subtotal is always F2; the price check is left by typing its code) come last.
inline constexpr Funcao tabela[] = {
    {111, "Fundo Caixa", "cbFundodeCaixa", "btnFundoCaixa", Acao::FundoCaixa},
    {135, "Sangria", "cbSangria", "btnSangria", Acao::Sangria},
    {105, "Abertura Caixa", "cbAberturaCaixa", "btnAberturaCaixa", Acao::AberturaCaixa},
    {115, "Cancela Item", "cbCancelaItem", "btnCancelaItem", Acao::CancelaItem},
    {125, "Cancela Venda", "cbCancelaCupom", "btnCancelaVenda", Acao::CancelaVenda},
    {195, "Fechamento Caixa", "cbFechaCaixa", "btnFechaCaixa", Acao::FechamentoCaixa},
    {880, "Exporta Venda", "cbExportaVenda", "btnExportaVenda", Acao::ExportaVenda},
    {305, "Consulta Desc", "cbPesquisaProd", "btnConsDesc", Acao::ConsultaDescricao},
    {333, "Configuração", "cbConfig", "btnConfig", Acao::Configuracao},
    {300, "Consulta Codigo", "cbConsultaProd", "btnConsCod", Acao::ConsultaCodigo},
    {890, "Vendas Pendentes", "cbVendasPendentes", "btnVendasPendentes", Acao::VendasPendentes},
    {100, "Menu", "cbMenu", nullptr, Acao::MenuLateral},
    // The side menu is full: the reprint is reached by its key or its code.
    {150, "Reimprimir", "cbReimprimir", nullptr, Acao::Reimprimir},
    {160, "Atualizar Catálogo", "cbAtualizaCatalogo", nullptr, Acao::AtualizaCatalogo},
    {119, "Sub-Total", nullptr, "btnSubTotal", Acao::SubTotal},
    {1111, "Consulta Preço", nullptr, "btnConsPreco", Acao::ConsultaPreco},
};

// The row of a code; nullptr when no function has it.
constexpr const Funcao* buscar(int codigo) {
    for (const Funcao& f : tabela)
        if (f.codigo == codigo) return &f;
    return nullptr;
}

constexpr bool verificarCodigosUnicos() {
    for (const Funcao& f : tabela)
        if (buscar(f.codigo) != &f) return false;
    return true;
}
static_assert(verificarCodigosUnicos(), "a function code appears twice in the table");

} // namespace Funcoes
