#pragma once
// The format's numbers, named once: node types and the well-known nodes,
// page types, property types and ids, the name map's streams and the two
// columns every table row carries.

#include <cstdint>

namespace Zerant::Global::Office {

// The low five bits of a node id.
namespace PstKnotentyp {
inline constexpr std::uint32_t kHeap = 0x00; // an HNID with these bits clear is a heap id
inline constexpr std::uint32_t kOrdner = 0x02;
inline constexpr std::uint32_t kNachricht = 0x04;
inline constexpr std::uint32_t kHierarchie = 0x0D;
inline constexpr std::uint32_t kInhalt = 0x0E;
inline constexpr std::uint32_t kZugeordnet = 0x0F;
inline constexpr std::uint32_t kSuche = 0x10;
// A subnode holding a value of its node's own context, too large for the
// heap; other subnodes belong to the node and survive a rewrite of its
// properties.
inline constexpr std::uint32_t kWert = 0x1F;
inline constexpr std::uint32_t kMaske = 0x1F;
}

constexpr std::uint32_t Knotentyp(std::uint32_t nid) noexcept
{
    return nid & PstKnotentyp::kMaske;
}

// The node of another type with the same index: a folder's tables.
constexpr std::uint32_t MitTyp(std::uint32_t nid, std::uint32_t typ) noexcept
{
    return (nid & ~PstKnotentyp::kMaske) | typ;
}

// bClientSig of a heap: what the heap holds.
namespace PstHeapSignatur {
inline constexpr std::uint8_t kTabelle = 0x7C;
inline constexpr std::uint8_t kEigenschaften = 0xBC;
}

namespace PstNid {
inline constexpr std::uint32_t kSpeicher = 0x21;
inline constexpr std::uint32_t kNamen = 0x61;
inline constexpr std::uint32_t kWurzelordner = 0x122;
// The empty tables new folders copy their columns from.
inline constexpr std::uint32_t kVorlageHierarchie = 0x60D;
inline constexpr std::uint32_t kVorlageInhalt = 0x60E;
inline constexpr std::uint32_t kVorlageZugeordnet = 0x60F;
inline constexpr std::uint32_t kSuchVorlage = 0x610;
// A message's subnodes.
inline constexpr std::uint32_t kAnlagen = 0x671;
inline constexpr std::uint32_t kEmpfaenger = 0x692;
}

// The two B-trees: blocks by BID, nodes by node id.
enum class PstBaumArt { Block, Knoten };

// Whether a reader or writer closes the stream it was given when it is done
// (Uebernommen), or leaves that to the caller (Geliehen).
enum class PstStromBesitz { Uebernommen, Geliehen };

namespace PstSeitentyp {
inline constexpr std::uint8_t kBlockbaum = 0x80;
inline constexpr std::uint8_t kKnotenbaum = 0x81;
inline constexpr std::uint8_t kFMap = 0x82;
inline constexpr std::uint8_t kPMap = 0x83;
inline constexpr std::uint8_t kAMap = 0x84;
inline constexpr std::uint8_t kDichte = 0x86;
}

namespace MapiTyp {
inline constexpr std::uint16_t kInt16 = 0x0002;
inline constexpr std::uint16_t kInt32 = 0x0003;
inline constexpr std::uint16_t kSingle = 0x0004;
inline constexpr std::uint16_t kDouble = 0x0005;
inline constexpr std::uint16_t kWaehrung = 0x0006;
inline constexpr std::uint16_t kAppZeit = 0x0007;
inline constexpr std::uint16_t kFehler = 0x000A;
inline constexpr std::uint16_t kBoolean = 0x000B;
// An attachment's object, in the file a reference to a subnode.
inline constexpr std::uint16_t kObjekt = 0x000D;
inline constexpr std::uint16_t kInt64 = 0x0014;
inline constexpr std::uint16_t kString8 = 0x001E;
inline constexpr std::uint16_t kUnicode = 0x001F;
inline constexpr std::uint16_t kZeit = 0x0040;
inline constexpr std::uint16_t kGuid = 0x0048;
inline constexpr std::uint16_t kBinaer = 0x0102;
// Added to a type for a list of its values.
inline constexpr std::uint16_t kMehrfach = 0x1000;
}

namespace MapiId {
inline constexpr std::uint16_t kMessageClass = 0x001A;
inline constexpr std::uint16_t kSubject = 0x0037;
inline constexpr std::uint16_t kClientSubmitTime = 0x0039;
inline constexpr std::uint16_t kSentRepresentingName = 0x0042;
inline constexpr std::uint16_t kRecordKey = 0x0FF9;
inline constexpr std::uint16_t kSentRepresentingAddressType = 0x0064;
inline constexpr std::uint16_t kSentRepresentingEmailAddress = 0x0065;
inline constexpr std::uint16_t kConversationTopic = 0x0070;
inline constexpr std::uint16_t kTransportMessageHeaders = 0x007D;
inline constexpr std::uint16_t kRecipientType = 0x0C15;
inline constexpr std::uint16_t kSenderName = 0x0C1A;
inline constexpr std::uint16_t kSenderAddressType = 0x0C1E;
inline constexpr std::uint16_t kSenderEmailAddress = 0x0C1F;
inline constexpr std::uint16_t kDisplayBcc = 0x0E02;
inline constexpr std::uint16_t kDisplayCc = 0x0E03;
inline constexpr std::uint16_t kDisplayTo = 0x0E04;
inline constexpr std::uint16_t kMessageDeliveryTime = 0x0E06;
inline constexpr std::uint16_t kMessageFlags = 0x0E07;
inline constexpr std::uint16_t kMessageSize = 0x0E08;
inline constexpr std::uint16_t kHasAttach = 0x0E1B;
inline constexpr std::uint16_t kAttachSize = 0x0E20;
inline constexpr std::uint16_t kBody = 0x1000;
inline constexpr std::uint16_t kBodyHtml = 0x1013;
inline constexpr std::uint16_t kInternetMessageId = 0x1035;
inline constexpr std::uint16_t kInReplyToId = 0x1042;
inline constexpr std::uint16_t kFlagStatus = 0x1090;
inline constexpr std::uint16_t kDisplayName = 0x3001;
inline constexpr std::uint16_t kAddressType = 0x3002;
inline constexpr std::uint16_t kEmailAddress = 0x3003;
inline constexpr std::uint16_t kCreationTime = 0x3007;
inline constexpr std::uint16_t kLastModificationTime = 0x3008;
inline constexpr std::uint16_t kIpmSubtree = 0x35E0;
inline constexpr std::uint16_t kIpmOutbox = 0x35E2;
inline constexpr std::uint16_t kIpmWastebasket = 0x35E3;
inline constexpr std::uint16_t kIpmSentMail = 0x35E4;
inline constexpr std::uint16_t kFinder = 0x35E7;
inline constexpr std::uint16_t kContentCount = 0x3602;
inline constexpr std::uint16_t kContentUnread = 0x3603;
inline constexpr std::uint16_t kSubfolders = 0x360A;
inline constexpr std::uint16_t kContainerClass = 0x3613;
inline constexpr std::uint16_t kAttachData = 0x3701;
inline constexpr std::uint16_t kAttachFilename = 0x3704;
inline constexpr std::uint16_t kAttachMethod = 0x3705;
inline constexpr std::uint16_t kAttachLongFilename = 0x3707;
inline constexpr std::uint16_t kRenderingPosition = 0x370B;
inline constexpr std::uint16_t kAttachMimeTag = 0x370E;
inline constexpr std::uint16_t kAttachContentId = 0x3712;
inline constexpr std::uint16_t kSmtpAddress = 0x39FE;
inline constexpr std::uint16_t kInternetCpid = 0x3FDE;
inline constexpr std::uint16_t kMessageCodepage = 0x3FFD;
inline constexpr std::uint16_t kSenderSmtpAddress = 0x5D01;
inline constexpr std::uint16_t kSentRepresentingSmtpAddress = 0x5D02;
inline constexpr std::uint16_t kZeilenKennung = 0x67F2;
inline constexpr std::uint16_t kZeilenVersion = 0x67F3;
}

// Bits of kMessageFlags.
namespace MapiNachrichtFlag {
inline constexpr std::int32_t kGelesen = 0x01;
// A draft: written, not yet sent.
inline constexpr std::int32_t kUngesendet = 0x08;
inline constexpr std::int32_t kHatAnhaenge = 0x10;
}

// The value of kFlagStatus for a message flagged for follow-up.
namespace MapiKennzeichen {
inline constexpr std::int32_t kGekennzeichnet = 2;
}

// The values of kAttachMethod this system tells apart.
namespace MapiAnlageart {
inline constexpr std::int32_t kPerWert = 1;
inline constexpr std::int32_t kEingebettet = 5;
}

constexpr std::uint32_t MapiTag(std::uint16_t id, std::uint16_t typ) noexcept
{
    return static_cast<std::uint32_t>(id) << 16 | typ;
}

// The columns of every table row: its node or row id, and a version.
inline constexpr std::uint32_t kZeilenKennung = MapiTag(MapiId::kZeilenKennung, MapiTyp::kInt32);
inline constexpr std::uint32_t kZeilenVersion = MapiTag(MapiId::kZeilenVersion, MapiTyp::kInt32);

// The name map (node kNamen): its streams are properties of these ids, its
// hash buckets the ids from kErsterEimer on; a name's GUID is an index,
// the two standard property sets by number, the others into the GUID stream.
namespace PstNamenkarte {
inline constexpr std::uint16_t kEimerzahl = 0x0001;
inline constexpr std::uint16_t kGuidStrom = 0x0002;
inline constexpr std::uint16_t kEintragStrom = 0x0003;
inline constexpr std::uint16_t kNamenStrom = 0x0004;
inline constexpr std::uint16_t kErsterEimer = 0x1000;
inline constexpr std::uint32_t kGuidMapi = 1;
inline constexpr std::uint32_t kGuidPublicStrings = 2;
inline constexpr std::uint32_t kErsteEigeneGuid = 3;
}

}
