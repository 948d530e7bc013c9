protocol Signalling  // reserved words in any case
#define MAX 0x1F
DEFINE TRACE
#ifdef TRACE
STATE idle; NEXTSTATE busy;
#endif
FIELD a VALUE 0b101; FIELD b VALUE 42; FIELD c VALUE 3 - x-12;
HEADER "say ""hi"" and
go on";
MESSAGE <"pdf ""quoted"" text">;
FIELD c VALUE 'c';
/* STATE commented
   out */ INPUT
a <= b .. c ^^ d
STATE1 x_define DEFINEX protocol_
12ab #foo $ 0x 0b12 _x <"bad"pdf">

