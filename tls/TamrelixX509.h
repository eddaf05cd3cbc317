#pragma once
// One X.509 certificate with an optional private key, intermediates and trusted CAs: loading and saving in PEM,
// DER, PKCS#12 and PKCS#7, the certificate's fields and extensions, host checks and a chain check explained in
// words; and an ordered list of such certificates.
#include <array>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "tls/TamrelixSslBase.h"

namespace tmx {

struct TExtension {
  bool Critical = false;
  String ShortName;
  String Value;
};
enum class TCertReadOpt { croNo, croTry, croYes };
enum class TSslPrivKeyCipher {
  PrivKeyEncNone,
  PrivKeyEncTripleDES,
  PrivKeyEncIDEA,
  PrivKeyEncAES128,
  PrivKeyEncAES192,
  PrivKeyEncAES256,
  PrivKeyEncBlowfish128,
  PrivKeyEncBlowfish192,
  PrivKeyEncBlowfish256
};
enum class TChainResult { chainOK, chainFail, chainWarn, chainNone };
using THashBytes20 = std::vector<std::uint8_t>;
class TX509List;

class TX509Base : public TSslBaseComponent {
 public:
  explicit TX509Base(rtl::TComponent* AOwner, X509* AX509 = nullptr);
  ~TX509Base() override;

  void ClearAll();
  void ClearVerifyInfo();
  X509* GetX509() const { return FX509; }
  void SetX509(X509* Value);
  EVP_PKEY* PrivateKey() const { return FPrivateKey; }
  void SetPrivateKey(EVP_PKEY* Value);
  OPENSSL_STACK* X509Inters() const { return FX509Inters; }
  void SetX509Inters(OPENSSL_STACK* Value);
  OPENSSL_STACK* X509CATrust() const { return FX509CATrust; }
  void SetX509CATrust(OPENSSL_STACK* Value);
  bool IsCertLoaded() const { return FX509 != nullptr; }
  bool IsPKeyLoaded() const { return FPrivateKey != nullptr; }
  bool IsInterLoaded() const { return FX509Inters != nullptr; }
  bool IsCATrustLoaded() const { return FX509CATrust != nullptr; }
  int InterCount() const { return SkNum(FX509Inters); }
  int CATrustCount() const { return SkNum(FX509CATrust); }
  bool CheckCertAndPKey();
  void AddToInters(X509* Cert);
  void AddToCATrust(X509* Cert);
  String ListInters();
  EVP_PKEY* X509PublicKey() const;  // a new reference, freed by the caller; nil without certificate
  void GetIntersList(TX509List* CertList);
  void GetCATrustList(TX509List* CertList);

  // Loading.
  void ReadFromBio(BIO* ABio, TCertReadOpt IncludePKey, TCertReadOpt IncludeInters, const String& Password,
                   const String& FName);
  void ReadFromBio(BIO* ABio, bool IncludePrivateKey, const String& Password);
  AnsiString ReadStrBio(BIO* ABio, int MaxLen);
  void WriteStrBio(BIO* ABio, const AnsiString& Str, bool StripCR);
  void LoadFromPemFile(const String& FileName, TCertReadOpt IncludePKey = TCertReadOpt::croNo,
                       TCertReadOpt IncludeInters = TCertReadOpt::croNo, const String& Password = {});
  void LoadFromText(const String& Lines, TCertReadOpt IncludePKey = TCertReadOpt::croNo,
                    TCertReadOpt IncludeInters = TCertReadOpt::croNo, const String& Password = {});
  void LoadFromP12File(const String& FileName, TCertReadOpt IncludePKey, TCertReadOpt IncludeInters,
                       const String& Password);
  void LoadFromP7BFile(const String& FileName, TCertReadOpt IncludeInters);
  void LoadFromFile(const String& FileName, TCertReadOpt IncludePKey = TCertReadOpt::croNo,
                    TCertReadOpt IncludeInters = TCertReadOpt::croNo, const String& Password = {});
  void PrivateKeyLoadFromPemFile(const String& FileName, const String& Password = {});
  void PrivateKeyLoadFromText(const String& Lines, const String& Password = {});
  void PublicKeyLoadFromText(const String& Lines);
  void LoadIntersFromPemFile(const String& FileName);
  void LoadCATrustFromPemFile(const String& FileName);
  void LoadIntersFromString(const String& Value);
  void LoadCATrustFromString(const String& Value);

  // Saving.
  void WriteCertToBio(BIO* ABio, bool AddInfoText, const String& FName);
  void WritePkeyToBio(BIO* ABio, const String& Password, TSslPrivKeyCipher PrivKeyType, const String& FName);
  void WriteIntersToBio(BIO* ABio, bool AddInfoText, const String& FName);
  void WriteToBio(BIO* ABio, bool IncludePrivateKey, bool AddInfoText, const String& FName);
  void SaveIntersToToPemFile(const String& FileName, bool AddInfoText);
  void SaveToPemFile(const String& FileName, bool IncludePrivateKey = false, bool AddInfoText = false,
                     bool IncludeInters = false, const String& Password = {},
                     TSslPrivKeyCipher PrivKeyType = TSslPrivKeyCipher::PrivKeyEncNone);
  void SaveToDERFile(const String& FileName);
  void SaveToP12File(const String& FileName, const String& Password, bool IncludeInters, TSslPrivKeyCipher PrivKeyType);
  void SaveToP7BFile(const String& FileName, bool IncludeInters, bool Base64);
  void SaveToFile(const String& FileName, bool IncludePrivateKey = false, bool AddInfoText = false,
                  bool IncludeInters = false, const String& Password = {},
                  TSslPrivKeyCipher PrivKeyType = TSslPrivKeyCipher::PrivKeyEncNone);
  void PrivateKeySaveToPemFile(const String& FileName, const String& Password, TSslPrivKeyCipher PrivKeyType);
  void PublicKeySaveToPemFile(const String& FileName);
  String PublicKeySaveToText();
  String SaveCertToText(bool AddInfoText);
  String SavePKeyToText(const String& Password, TSslPrivKeyCipher PrivKeyType);
  String GetRawText();
  String GetPKeyRawText();

  // Fields.
  String SubjectOneLine() const;
  String IssuerOneLine() const;
  String GetNameEntryByNid(bool IsSubject, int ANid) const;
  String SubjectCName() const { return GetNameEntryByNid(true, NID_commonName); }
  String SubjectOName() const { return GetNameEntryByNid(true, NID_organizationName); }
  String SubjectOUName() const { return GetNameEntryByNid(true, NID_organizationalUnitName); }
  String SubjectCOName() const { return GetNameEntryByNid(true, NID_countryName); }
  String SubjectSTName() const { return GetNameEntryByNid(true, NID_stateOrProvinceName); }
  String SubjectLName() const { return GetNameEntryByNid(true, NID_localityName); }
  String SubjectEmailName() const { return GetNameEntryByNid(true, NID_pkcs9_emailAddress); }
  String SubjectSerialName() const { return GetNameEntryByNid(true, NID_serialNumber); }
  String IssuerCName() const { return GetNameEntryByNid(false, NID_commonName); }
  String IssuerOName() const { return GetNameEntryByNid(false, NID_organizationName); }
  String IssuerOUName() const { return GetNameEntryByNid(false, NID_organizationalUnitName); }
  String IssuerCOName() const { return GetNameEntryByNid(false, NID_countryName); }
  String IssuerSTName() const { return GetNameEntryByNid(false, NID_stateOrProvinceName); }
  String IssuerLName() const { return GetNameEntryByNid(false, NID_localityName); }
  String IssuerEmailName() const { return GetNameEntryByNid(false, NID_pkcs9_emailAddress); }
  std::int64_t SerialNum() const;
  String SerialNumHex() const;
  const THashBytes20& Sha1Digest();
  const String& Sha1Hex();
  AnsiString Sha1Hash();
  rtl::TDateTime ValidNotBefore() const;
  rtl::TDateTime ValidNotAfter() const;
  bool HasExpired() const;
  bool SelfSigned() const;
  String SignatureAlgorithm() const;
  String KeyInfo() const;
  String PrivateKeyInfo() const;
  int ExtensionCount() const;
  TExtension GetExtension(int Index) const;
  TExtension GetExtensionByName(const String& S) const;
  String GetExtensionValuesByName(const String& ShortName, const String& FieldName) const;
  static String GetExtField(const TExtension& Ext, const String& FieldName);
  TExtension SubjectAltName() const { return GetExtensionByName(u"subjectAltName"); }
  String SubAltNameDNS() const { return GetExtensionValuesByName(u"subjectAltName", u"DNS"); }
  String SubAltNameIP() const { return GetExtensionValuesByName(u"subjectAltName", u"IP"); }
  String KeyUsage() const { return GetExtensionValuesByName(u"keyUsage", {}); }
  String ExKeyUsage() const { return GetExtensionValuesByName(u"extendedKeyUsage", {}); }
  String BasicConstraints() const { return GetExtensionValuesByName(u"basicConstraints", {}); }
  String CertPolicies() const { return GetExtensionValuesByName(u"certificatePolicies", {}); }
  String AuthorityInfoAccess() const { return GetExtensionValuesByName(u"authorityInfoAccess", {}); }
  String AuthorityKeyId() const { return GetExtensionValuesByName(u"authorityKeyIdentifier", {}); }
  String SubjectKeyId() const { return GetExtensionValuesByName(u"subjectKeyIdentifier", {}); }
  String CRLDistribution() const { return GetExtensionValuesByName(u"crlDistributionPoints", {}); }
  static String GetPX509NameByNid(X509_NAME* XName, int ANid);
  bool ExtendedValidation() const;
  static String UnwrapNames(const String& S) { return CrlfToCommaList(S); }

  bool IssuedBy(const TX509Base* ACert) const;
  bool IssuerOf(const TX509Base* ACert) const;
  bool SameHash(TX509Base* ACert);
  virtual bool PostConnectionCheck(const String& HostOrIp) const;
  String CheckHost(const String& Host, int Flags) const;
  bool CheckEmail(const String& Email, int Flags) const;
  bool CheckIPaddr(const String& IPadddr, int Flags) const;
  String CertInfo(bool Brief = false);
  TChainResult ValidateCertChain(const String& Host, String& CertStr, String& ErrStr, int ExpireDays = 30);

  int VerifyResult() const { return FVerifyResult; }
  void SetVerifyResult(int V) { FVerifyResult = V; }
  int VerifyDepth() const { return FVerifyDepth; }
  void SetVerifyDepth(int V) { FVerifyDepth = V; }
  int CustomVerifyResult() const { return FCustomVerifyResult; }
  void SetCustomVerifyResult(int V) { FCustomVerifyResult = V; }
  int FirstVerifyResult() const { return FFirstVerifyResult; }
  void SetFirstVerifyResult(int V) { FFirstVerifyResult = V; }
  String VerifyErrMsg() const { return X509VerifyErrorText(FVerifyResult); }
  String FirstVerifyErrMsg() const { return X509VerifyErrorText(FFirstVerifyResult); }
  // Copies the digest and verification fields of another certificate object.
  void AssignVerifyInfo(TX509Base& From);

 private:
  void DropStack(OPENSSL_STACK*& Stack, bool& Owned);
  void StoreKey(EVP_PKEY* Key, const String& MismatchText);  // takes over the reference
  EVP_PKEY* ReadKeyFromBio(BIO* Bio, const String& Password);
  void WriteToFileBio(const String& FileName, int Mode, const std::function<void(BIO*)>& Write);
  String DescribeKey(EVP_PKEY* Key) const;

  X509* FX509 = nullptr;
  EVP_PKEY* FPrivateKey = nullptr;
  THashBytes20 FSha1Digest;
  String FSha1Hex;
  OPENSSL_STACK* FX509Inters = nullptr;
  OPENSSL_STACK* FX509CATrust = nullptr;
  bool FIntersOwned = false, FCATrustOwned = false;  // the stack's entries are ours to free
  int FVerifyResult = 50, FVerifyDepth = 0, FCustomVerifyResult = 50, FFirstVerifyResult = 50;
};

enum class TX509ListSort { xsrtIssuerFirst, xsrtIssuedFirst };

// A class of certificate objects (TX509Base or a descendant): creates objects of it and tells whether an object
// is of it, descendants included.
class TX509Class {
 public:
  template <class T>
  static TX509Class Of() {
    static_assert(std::is_base_of_v<TX509Base, T>);
    return TX509Class(
        typeid(T), [](rtl::TComponent* AOwner, X509* AX509) -> TX509Base* { return new T(AOwner, AX509); },
        [](const TX509Base* Obj) { return dynamic_cast<const T*>(Obj) != nullptr; });
  }
  TX509Base* Create(rtl::TComponent* AOwner, X509* AX509) const { return FCreate(AOwner, AX509); }
  bool IsInstance(const TX509Base* Obj) const { return FIsInstance(Obj); }
  bool operator==(const TX509Class& Other) const { return *FType == *Other.FType; }

 private:
  TX509Class(const std::type_info& Type, TX509Base* (*Create)(rtl::TComponent*, X509*),
             bool (*IsInstance)(const TX509Base*))
      : FType(&Type), FCreate(Create), FIsInstance(IsInstance) {}
  const std::type_info* FType;
  TX509Base* (*FCreate)(rtl::TComponent*, X509*);
  bool (*FIsInstance)(const TX509Base*);
};

class TX509List {
 public:
  explicit TX509List(rtl::TComponent* AOwner, bool AOwnsObjects = true) : FOwner(AOwner), FOwnsObjects(AOwnsObjects) {}
  ~TX509List() { Clear(); }
  TX509List(const TX509List&) = delete;
  TX509List& operator=(const TX509List&) = delete;

  int Count() const { return static_cast<int>(FList.size()); }
  TX509Base* Items(int Index) const { return FList.at(Index); }
  // Replaces the item at Index (freeing the old one when the list owns it); Value must be of X509Class.
  void SetItems(int Index, TX509Base* Value);
  const TX509Class& X509Class() const { return FX509Class; }
  // Allowed only while the list is empty: the items made so far would be of another class.
  void SetX509Class(const TX509Class& Value);
  void Clear();
  void Delete(int Index);
  int IndexOf(TX509Base* Item) const;
  int Remove(TX509Base* Item);  // its former index or -1; freed when the list owns it
  TX509Base* Extract(TX509Base* Item);
  TX509Base* Add(X509* Cert);
  int AddItem(TX509Base* Item);  // Item must be of X509Class
  TX509Base* Insert(int Index, X509* Cert);
  void InsertItem(int Index, TX509Base* AItem);  // AItem must be of X509Class
  void Move(int From, int To);
  TX509Base* GetByHash(const AnsiString& Sha1Hash) const;
  TX509Base* Find(const THashBytes20& Digest) const;
  TX509Base* Find(const String& HexDigest) const;
  TX509Base* Find(X509* Cert) const;
  void SortChain(TX509ListSort ASortOrder);
  int LoadAllFromFile(const String& FileName);
  int LoadAllStack(const OPENSSL_STACK* CertStack);
  String AllCertInfo(bool Brief, bool Reverse);
  int LastVerifyResult() const { return FLastVerifyResult; }
  void SetLastVerifyResult(int V) { FLastVerifyResult = V; }
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

 private:
  void CheckClass(const TX509Base* Item, int Line) const;
  std::vector<TX509Base*> FList;
  TX509Class FX509Class = TX509Class::Of<TX509Base>();
  rtl::TComponent* FOwner;
  bool FOwnsObjects;
  int FLastVerifyResult = 0;
};

}  // namespace tmx
