#include "payout_account_list_model.h"

#include "mobile/core/api/api_client.h"
#include "mobile/core/io/local_file.h"
#include "payout_rules.h"

#include <QColor>

using namespace Qt::StringLiterals;

QHash<int, QByteArray> PayoutAccountListModel::roleNames() const
{
    return {{IdRole, "accountId"}, {TitleRole, "title"}, {MethodLabelRole, "methodLabel"}, {SubtitleRole, "subtitle"},
        {IsDefaultRole, "isDefault"}, {SelectedRole, "selected"}, {MethodColorRole, "methodColor"},
        {MethodIconRole, "methodIcon"}, {PictureRole, "picture"}};
}

QVariant PayoutAccountListModel::roleData(const PayoutAccountRow &row, int role) const
{
    const PayoutAccount &a = row.account;
    switch (role) {
    case IdRole:
        return a.id;
    case TitleRole:
        return a.title();
    case MethodLabelRole:
        return payoutrules::methodLabel(a.type);
    case SubtitleRole:
        return a.subtitle();
    case IsDefaultRole:
        return a.isDefault;
    case SelectedRole:
        return row.selected;
    case MethodColorRole:
        return QColor::fromRgba(payoutrules::methodColor(a.type));
    case MethodIconRole:
        return methodIcon(a.type);
    case PictureRole:
        return a.type == PayoutMethodType::wechatQr ? localPicture(a.qrImage) : QString();
    default:
        return {};
    }
}

void PayoutAccountListModel::show(const QList<PayoutAccount> &accounts, const std::optional<QString> &selected)
{
    const int before = count();
    QList<PayoutAccountRow> rows;
    rows.reserve(accounts.size());
    for (const PayoutAccount &a : accounts)
        rows.append({a, selected && *selected == a.id});
    setRows(rows);
    if (count() != before)
        emit countChanged();
}

QString PayoutAccountListModel::methodIcon(PayoutMethodType type)
{
    switch (type) {
    case PayoutMethodType::alipay:
        return u"account_balance_wallet"_s;
    case PayoutMethodType::wechatQr:
        return u"qr_code"_s;
    case PayoutMethodType::bankCard:
        return u"credit_card"_s;
    case PayoutMethodType::usdt:
        break;
    }
    return u"currency_exchange"_s;
}

QString PayoutAccountListModel::localPicture(const std::optional<QString> &picture)
{
    // An account's picture normally lives on the server. A local path that came with an account is
    // not drawn unless the user picked that file here: reading a path the server named could reach
    // any file, or another machine.
    if (!picture || picture->isEmpty() || ApiClient::isRemoteMedia(*picture) || !LocalFileRegistry::isTrusted(*picture)
        || !localfile::exists(*picture))
        return {};
    return *picture;
}
