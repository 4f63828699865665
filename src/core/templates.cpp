#include "core/templates.hpp"

namespace vault::core {

namespace {

using Choices = std::span<const std::string_view>;

constexpr Choices NONE{};
constexpr bool REQUIRED = true;
constexpr bool OPTIONAL = false;
constexpr FieldKind TEXT = FieldKind::Text;
constexpr FieldKind SECRET = FieldKind::Secret;
constexpr FieldKind LONG_SECRET = FieldKind::LongSecret;
constexpr FieldKind DATE = FieldKind::Date;
constexpr FieldKind CHOICE = FieldKind::Choice;

constexpr std::string_view ACCOUNT_TYPES[] = {"Current", "Savings", "Other"};
constexpr std::string_view CURRENCIES[] = {"USD", "ZWG", "ZAR", "EUR", "GBP", "Other"};
constexpr std::string_view CARD_TYPES[] = {"Debit", "Credit", "Prepaid", "Virtual"};
constexpr std::string_view MONEY_PROVIDERS[] = {"EcoCash", "OneMoney", "InnBucks", "Other"};
constexpr std::string_view DOCUMENT_TYPES[] = {"Passport", "National ID", "Driver's Licence", "Other"};
constexpr std::string_view ENVIRONMENTS[] = {"Production", "Staging", "Development"};
constexpr std::string_view CONNECTION_TYPES[] = {"SSH", "PostgreSQL", "MySQL", "Other"};
constexpr std::string_view WIFI_SECURITY[] = {"WPA3", "WPA2", "Open"};
constexpr std::string_view NO_YES[] = {"No", "Yes"};

// One row per offered field: key, label, kind, required mark, choices, placeholder.
// The dashes in the digit ranges are EN DASH and the note's placeholder ends in an ellipsis.

constexpr TemplateField BANK_ACCOUNT[] = {
    {"bank_name", "Bank Name", TEXT, REQUIRED, NONE, "e.g. Barclays, Chase"},
    {"account_holder", "Account Holder", TEXT, OPTIONAL, NONE, "Full legal name"},
    {"account_number", "Account Number", SECRET, REQUIRED, NONE, "Digits and spaces"},
    {"account_type", "Account Type", CHOICE, OPTIONAL, ACCOUNT_TYPES, ""},
    {"currency", "Currency", CHOICE, OPTIONAL, CURRENCIES, ""},
    {"branch", "Branch Name / Code", TEXT, OPTIONAL, NONE, "Branch identifier"},
    {"swift", "SWIFT / BIC", TEXT, OPTIONAL, NONE, "8 or 11 characters"},
    {"iban", "IBAN", TEXT, OPTIONAL, NONE, "International bank account number"},
    {"phone_pin", "Phone-banking PIN", SECRET, OPTIONAL, NONE, "4\u20138 digits"},
};

constexpr TemplateField PAYMENT_CARD[] = {
    {"cardholder_name", "Cardholder Name", TEXT, OPTIONAL, NONE, "As printed on card"},
    {"card_number", "Card Number", SECRET, REQUIRED, NONE, "13\u201319 digits"},
    {"expiry", "Expiry", TEXT, REQUIRED, NONE, "MM/YY"},
    {"security_code", "Security Code (CVV)", SECRET, OPTIONAL, NONE, "3 or 4 digits"},
    {"pin", "PIN", SECRET, OPTIONAL, NONE, "Card PIN"},
    {"issuer", "Issuer Bank", TEXT, OPTIONAL, NONE, "e.g. Standard Bank"},
    {"card_type", "Card Type", CHOICE, OPTIONAL, CARD_TYPES, ""},
};

constexpr TemplateField MOBILE_MONEY[] = {
    {"provider", "Provider", CHOICE, REQUIRED, MONEY_PROVIDERS, ""},
    {"registered_number", "Registered Phone Number", TEXT, REQUIRED, NONE, "e.g. +263 77 123 4567"},
    {"registered_name", "Registered Name", TEXT, OPTIONAL, NONE, "Subscriber name"},
    {"pin", "Wallet PIN", SECRET, REQUIRED, NONE, "4\u20136 digits"},
    {"merchant_code", "Merchant / Agent Code", TEXT, OPTIONAL, NONE, "Merchants only"},
};

constexpr TemplateField CRYPTO_WALLET[] = {
    {"wallet_name", "Wallet (App or Device)", TEXT, REQUIRED, NONE, "e.g. Ledger, Trezor, MetaMask"},
    {"network", "Network(s)", TEXT, OPTIONAL, NONE, "e.g. Bitcoin, Ethereum, Solana"},
    {"recovery_phrase", "Recovery Phrase (Seed)", LONG_SECRET, REQUIRED, NONE, "12, 15, 18, 21 or 24 BIP-39 words"},
    {"passphrase", "Passphrase (25th Word)", SECRET, OPTIONAL, NONE, "Optional seed extension"},
    {"receive_address", "Receive Address", TEXT, OPTIONAL, NONE, "Public deposit address"},
    {"derivation_path", "Derivation Path", TEXT, OPTIONAL, NONE, "e.g. m/84'/0'/0'"},
};

constexpr TemplateField IDENTITY_DOCUMENT[] = {
    {"document_type", "Document Type", CHOICE, REQUIRED, DOCUMENT_TYPES, ""},
    {"full_name", "Full Name (as printed)", TEXT, OPTIONAL, NONE, "Printed legal name"},
    {"document_number", "Document Number", SECRET, REQUIRED, NONE, "Official ID / Passport number"},
    {"issuing_country", "Issuing Country", TEXT, OPTIONAL, NONE, "Country of issue"},
    {"issue_date", "Issue Date", DATE, OPTIONAL, NONE, "YYYY-MM-DD"},
    {"expiry_date", "Expiry Date", DATE, OPTIONAL, NONE, "YYYY-MM-DD"},
    {"place_of_issue", "Place of Issue", TEXT, OPTIONAL, NONE, "City or authority"},
};

constexpr TemplateField RECOVERY_CODES[] = {
    {"service", "Service", TEXT, REQUIRED, NONE, "e.g. GitHub, Google, AWS"},
    {"account", "Account Username / Email", TEXT, OPTIONAL, NONE, "Associated username"},
    {"codes", "Backup Codes", LONG_SECRET, REQUIRED, NONE, "One code per line"},
    {"generated_on", "Generated On", DATE, OPTIONAL, NONE, "YYYY-MM-DD"},
};

constexpr TemplateField API_CREDENTIAL[] = {
    {"service", "Service", TEXT, REQUIRED, NONE, "e.g. OpenAI, Stripe, AWS"},
    {"key_id", "Key ID / Client ID", TEXT, OPTIONAL, NONE, "Public access key"},
    {"secret", "API Secret Key", SECRET, REQUIRED, NONE, "Secret key value"},
    {"environment", "Environment", CHOICE, OPTIONAL, ENVIRONMENTS, ""},
    {"scopes", "Scopes / Permissions", TEXT, OPTIONAL, NONE, "e.g. read:users, write:payments"},
    {"expires", "Expires", DATE, OPTIONAL, NONE, "YYYY-MM-DD"},
};

constexpr TemplateField SERVER_DATABASE[] = {
    {"type", "Connection Type", CHOICE, OPTIONAL, CONNECTION_TYPES, ""},
    {"host", "Host (Hostname or IP)", TEXT, REQUIRED, NONE, "e.g. 192.168.1.10 or db.internal"},
    {"port", "Port", TEXT, OPTIONAL, NONE, "e.g. 22, 5432, 3306"},
    {"username", "Username", TEXT, OPTIONAL, NONE, "e.g. root, postgres, admin"},
    {"password", "Password", SECRET, OPTIONAL, NONE, "Account password"},
    {"database_name", "Database Name", TEXT, OPTIONAL, NONE, "Databases only"},
    {"private_key", "Private Key", LONG_SECRET, OPTIONAL, NONE, "-----BEGIN OPENSSH PRIVATE KEY-----"},
    {"key_passphrase", "Key Passphrase", SECRET, OPTIONAL, NONE, "Key passphrase"},
};

constexpr TemplateField WIFI_NETWORK[] = {
    {"ssid", "Network Name (SSID)", TEXT, REQUIRED, NONE, "Wi-Fi name"},
    {"password", "Wi-Fi Password", SECRET, OPTIONAL, NONE, "WPA key"},
    {"security", "Security Type", CHOICE, OPTIONAL, WIFI_SECURITY, ""},
    {"hidden", "Hidden Network", CHOICE, OPTIONAL, NO_YES, ""},
};

constexpr TemplateField SOFTWARE_LICENCE[] = {
    {"product", "Product", TEXT, REQUIRED, NONE, "Software application"},
    {"version", "Version", TEXT, OPTIONAL, NONE, "e.g. 2026, 2.0"},
    {"licence_key", "Licence Key", LONG_SECRET, REQUIRED, NONE, "XXXX-XXXX-XXXX-XXXX"},
    {"licensed_to", "Licensed To", TEXT, OPTIONAL, NONE, "Licensee name"},
    {"email", "Registered Email", TEXT, OPTIONAL, NONE, "Registered email"},
    {"order_number", "Order Number", TEXT, OPTIONAL, NONE, "Order reference"},
    {"purchase_date", "Purchase Date", DATE, OPTIONAL, NONE, "YYYY-MM-DD"},
    {"seats", "Seats", TEXT, OPTIONAL, NONE, "Number of devices"},
};

constexpr TemplateField INSURANCE_MEDICAL[] = {
    {"provider", "Provider", TEXT, REQUIRED, NONE, "Insurance company"},
    {"plan", "Plan / Cover", TEXT, OPTIONAL, NONE, "e.g. Comprehensive, Gold"},
    {"policy_number", "Policy or Member Number", SECRET, REQUIRED, NONE, "Policy ID"},
    {"principal_member", "Principal Member", TEXT, OPTIONAL, NONE, "Primary insured name"},
    {"helpline", "Helpline Phone", TEXT, OPTIONAL, NONE, "Emergency contact number"},
    {"renewal_date", "Renewal Date", DATE, OPTIONAL, NONE, "YYYY-MM-DD"},
};

constexpr TemplateField PRIVATE_NOTE[] = {
    {"date", "Date", DATE, REQUIRED, NONE, "YYYY-MM-DD"},
    {"body", "Private Entry", LONG_SECRET, REQUIRED, NONE,
     "Type private note or journal entry (up to 50,000 characters)\u2026"},
};

constexpr std::span<const TemplateField> NO_FIELDS{};

}  // namespace

constexpr std::array<Template, TEMPLATE_KIND_COUNT> TEMPLATES = {{
    {TemplateKind::BankAccount, "Bank Account", "landmark", "Bank details, accounts, and wire transfer numbers",
     BANK_ACCOUNT},
    {TemplateKind::PaymentCard, "Payment Card", "credit-card", "Credit, debit, prepaid, and virtual cards",
     PAYMENT_CARD},
    {TemplateKind::MobileMoney, "Mobile Money Wallet", "smartphone", "EcoCash, OneMoney, InnBucks, and mobile wallets",
     MOBILE_MONEY},
    {TemplateKind::CryptoWallet, "Crypto Wallet", "wallet", "Seed phrases, hardware wallets, and network addresses",
     CRYPTO_WALLET},
    {TemplateKind::IdentityDocument, "Identity Document", "id-card", "Passports, national IDs, and driver licences",
     IDENTITY_DOCUMENT},
    {TemplateKind::RecoveryCodes, "Recovery Codes", "shield-check", "Backup 2FA and MFA recovery codes",
     RECOVERY_CODES},
    {TemplateKind::ApiCredential, "API Credential", "key-round", "API keys, bearer tokens, and developer secrets",
     API_CREDENTIAL},
    {TemplateKind::ServerDatabase, "Server / Database", "server", "SSH hosts, database connections, and private keys",
     SERVER_DATABASE},
    {TemplateKind::WifiNetwork, "Wi-Fi Network", "wifi", "Wireless network credentials and security protocols",
     WIFI_NETWORK},
    {TemplateKind::SoftwareLicence, "Software Licence", "scroll-text", "Product keys, serial numbers, and registrations",
     SOFTWARE_LICENCE},
    {TemplateKind::InsuranceMedical, "Insurance / Medical Aid", "umbrella",
     "Health insurance, policy numbers, and member aid", INSURANCE_MEDICAL},
    {TemplateKind::PrivateNote, "Private Note / Diary", "notebook-pen",
     "Encrypted journal entry, private notes, and reflections", PRIVATE_NOTE},
    {TemplateKind::Blank, "Custom Secret", "shield", "Custom fields without a predefined schema", NO_FIELDS},
}};

namespace {

// The table's shape is fixed at build time: each kind once, keys unique within a template,
// choices exactly on choice fields.
constexpr bool table_is_well_formed() {
  bool seen[TEMPLATE_KIND_COUNT] = {};
  for (const Template& entry : TEMPLATES) {
    const auto index = static_cast<std::size_t>(entry.id);
    if (index >= TEMPLATE_KIND_COUNT || seen[index]) return false;
    seen[index] = true;
    for (std::size_t a = 0; a < entry.fields.size(); ++a) {
      const TemplateField& field = entry.fields[a];
      if (field.key.empty() || field.label.empty()) return false;
      if ((field.kind == FieldKind::Choice) != !field.choices.empty()) return false;
      if (field.kind == FieldKind::Choice && !field.placeholder.empty()) return false;
      for (std::size_t b = 0; b < a; ++b) {
        if (entry.fields[b].key == field.key) return false;
      }
    }
  }
  return true;
}
static_assert(table_is_well_formed());

}  // namespace

void template_field_to_json(const TemplateField& field, JsonWriter& writer) {
  writer.start_object();
  writer.member("key", field.key);
  writer.member("label", field.label);
  writer.member("kind", field_kind_name(field.kind));
  writer.member_bool("required", field.required);
  writer.key("choices");
  writer.start_array();
  for (std::string_view choice : field.choices) writer.string(choice);
  writer.end_array();
  writer.member("placeholder", field.placeholder);
  writer.end_object();
}

void template_to_json(const Template& entry, JsonWriter& writer) {
  writer.start_object();
  writer.member("id", template_kind_id(entry.id));
  writer.member("name", entry.name);
  writer.member("icon", entry.icon);
  writer.member("description", entry.description);
  writer.key("fields");
  writer.start_array();
  for (const TemplateField& field : entry.fields) template_field_to_json(field, writer);
  writer.end_array();
  writer.end_object();
}

std::string encode_templates(std::span<const Template> table) {
  JsonWriter writer(8192);
  writer.start_array();
  for (const Template& entry : table) template_to_json(entry, writer);
  writer.end_array();
  return std::string(writer.view());
}

}  // namespace vault::core
