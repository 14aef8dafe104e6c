#include "data/uDM.h"

#include "data/uPlataforma.h"

TDM* DM = nullptr;

TDM::TDM(QObject* parent) : QObject(parent) {
    qryItemVenda.definirMestre(&qryVenda, QStringLiteral("VENDAID"));
    qryPagamento.definirMestre(&qryVenda, QStringLiteral("VENDAID"));
    qryItemConsLocal.definirMestre(&qryConsumoLocal, QStringLiteral("VENDAID"));
    DbvConnection.definir(QStringLiteral("localhost"), Plataforma::bancoLocal());
}

void TDM::DataModuleCreate() { DbvConnection.conectar(); }

std::optional<Moeda> TDM::qryItemVendasomatotal() const {
    if (!qryItemVenda.ativo() || qryItemVenda.vazio())
        return std::nullopt;
    Moeda soma;
    for (int i = 0; i < qryItemVenda.contagem(); ++i)
        soma += Moeda::deVariant(qryItemVenda.campo(i, QStringLiteral("VALORTOTALPROD"))).value_or(Moeda());
    return soma;
}
