// Common given names and surnames of English and Ukrainian speakers, and the names among them that
// are also ordinary words. Ukrainian names are written in Cyrillic in the nominative; the same
// names in Latin letters and in other cases are found through their key (names.ts), so one list
// covers "Олена", "OLENA", "Olena" and "Оленою".
//
// The lists are small on purpose: the common names cover most people, and the cue words
// ("I'm", "regards,", «мене звати») catch the rest.

const words = (text: string) => text.trim().split(/\s+/);

export const EN_GIVEN = words(`
james john robert michael william david richard joseph thomas charles christopher daniel matthew anthony
donald steven stephen paul andrew joshua kenneth kevin brian george timothy ronald edward jason jeffrey ryan
jacob gary nicholas eric jonathan larry justin scott brandon benjamin samuel gregory alexander patrick
raymond dennis jerry tyler aaron jose adam nathan henry douglas zachary peter kyle noah ethan jeremy walter
christian keith roger terry austin sean gerald carl harold dylan arthur lawrence jordan jesse bryan billy
bruce gabriel joe logan alan juan albert willie elijah wayne randy vincent mason ralph bobby russell
bradley philip phillip eugene liam oliver lucas harry oscar charlie alfie leo freddie archie theo isaac
finley teddy tommy toby louis luke owen callum connor jamie lewis ben sam tom dan mike steve dave chris
matt andy nick tony jim pete ian neil colin graham stuart gavin craig darren barry trevor nigel simon
martin tim jake josh alex fred ted ed greg jeff jon ron ken phil joey danny johnny jimmy timmy kenny
mary patricia jennifer linda elizabeth barbara susan jessica sarah karen lisa nancy betty margaret sandra
ashley kimberly emily donna michelle amanda melissa deborah stephanie rebecca sharon laura cynthia
kathleen amy angela shirley anna brenda pamela emma nicole helen samantha katherine catherine christine
debra rachel carolyn janet maria diane olivia julie joyce victoria kelly christina lauren joan evelyn
judith megan andrea cheryl hannah jacqueline martha gloria teresa ann anne sara madison frances kathryn
janice abigail alice julia judy sophia sophie denise doris marilyn danielle beverly isabella theresa
diana natalie brittany charlotte marie kayla alexis lori ava mia amelia isla ella chloe lucy poppy freya
evie ellie zoe molly jane kate claire fiona gemma hayley kirsty louise nicola tracy wendy jenny jen liz
beth becky katie kathy cathy sue susie meg maggie annie emilia aria luna scarlett layla nora zoey
elena mila lily grace rose ruby amber heather holly daisy dawn april may june faith hope joy summer carol
will bill mark grant frank ray art jack max sandy pat gene guy dean lance chase hunter drew miles rob bob
don jean penny norm victor
`);

// Ukrainian given names, with the short forms people sign with, and the Russian spellings that
// are common in Ukraine.
export const UK_GIVEN = words(`
олександр олексій андрій анатолій антон аркадій артем артур богдан борис вадим валентин валерій василь
віктор віталій владислав володимир вячеслав геннадій георгій гліб григорій данило денис дмитро євген
єгор захар зіновій іван ігор ілля йосип кирило костянтин леонід любомир макар максим марко мирон
мирослав микита микола михайло назар олег олесь орест остап павло петро роман ростислав руслан
святослав семен сергій станіслав степан тарас тимофій тимур трохим устим федір пилип юліан юрій ярема
ярослав всеволод дем'ян лук'ян матвій нестор омелян панас прохор северин теодор яків ян лев лука давид
даніїл еміль платон вітольд арсен ілько климентій остап зеновій
олена оксана ольга ірина тетяна наталія наталя світлана людмила валентина галина марія катерина анна
ганна юлія вікторія дарина дарія софія соломія анастасія олександра христина мар'яна мирослава
ярослава богдана злата зоряна леся лариса лілія любов надія віра ніна алла інна уляна ульяна таміла
тамара раїса зінаїда єва єлизавета вероніка кіра аліна альона антоніна василина віталіна діана
євгенія жанна зоя іванна ілона карина кароліна лідія мілана наталка неля олеся поліна роксолана
стефанія таїсія устина фаїна яна ярина маргарита марина майя валерія вікторина луїза ельвіра
сашко саша олесь андрійко тарасик петрик іванко вася василько мишко михась діма дима сергійко толя
вітя вова володя юра юрко макс тьома славко слава ростик стьопа коля миколка женя льоня бодя назарко
оля олечка таня галя катя катруся маша марічка юля віка настя настуся даша соня соломійка ліза
лєна свєта люда люба надя ірка іринка оксанка наталочка танюша христя зоряночка
дмитрий сергей алексей андрей александр владимир евгений игорь виктор николай михаил юрий
елена наталья татьяна юлия ирина ольга светлана екатерина мария анна людмила галина оксана
`);

export const EN_SURNAMES = words(`
smith johnson williams jones garcia miller davis rodriguez martinez hernandez lopez gonzalez wilson
anderson taylor moore jackson thompson harris sanchez clark ramirez robinson walker allen wright torres
nguyen flores adams nelson baker hall rivera campbell mitchell carter roberts gomez phillips evans
turner diaz parker edwards collins reyes stewart morris morales murphy cook rogers gutierrez ortiz
morgan cooper peterson bailey reed howard ramos richardson watson brooks chavez bennett mendoza ruiz
hughes alvarez castillo sanders patel myers ross foster jimenez powell jenkins perry sullivan coleman
butler henderson barnes fisher vasquez simmons romero patterson hamilton reynolds griffin wallace
moreno hayes bryant herrera gibson ellis stevens murray marshall owens harrison fernandez mcdonald
woods washington kennedy wells vargas freeman webb tucker burns crawford olson simpson porter gordon
shaw snyder dixon hunt hicks holmes palmer wagner robertson boyd salazar warren meyer schmidt ferguson
nichols weaver gardner payne dunn spencer hawkins arnold pierce hansen santos bradley knight elliott
cunningham duncan armstrong hudson carroll riley andrews johnston matthews richards willis carpenter
chapman watkins greene wheeler harper burke larson morrison franklin carlson lawson jacobs obrien
o'brien lynch singh montgomery jensen harvey williamson gilbert howell reid hanson garrett burton fuller
weber welch davidson schultz fowler newman pearson curtis schneider barrett keller stanley hopkins
chambers caldwell lambert lowe fleming rhodes norris jennings cohen becker benson fletcher mccarthy
erickson reeves baldwin higgins cummings chandler robbins ramsey griffith blair o'connor oconnor quinn
swanson fitzgerald stevenson manning mclaughlin doyle newton burgess walton goodman webster goodwin
fischer potter hodges gallagher hammond townsend clarke schroeder maxwell osborne buchanan lloyd
mueller kramer flynn yates hogan thornton wolfe
`);

// Ukrainian surnames besides those that their ending gives away (-енко, -чук, -юк: see names.ts).
export const UK_SURNAMES = words(`
мельник олійник коваль бойко мороз бондар гнатюк шевчук кравчук ткачук поліщук ковальчук савчук
мельничук гаврилюк литвин швець гончар мазур вовк білик волошин шаповал сорока кушнір кравець
головко бабич щербак щербина шульга руснак малик осадчий петрук бойчук франко стус кличко кучма
ющенко ковалевський ковальський вишневський савицький зеленський порошенко чорновіл сковорода
дорошенко костюк федорук гуменюк кузьмич ярема гнатів бандера мирний грушевський хмельницький
шептицький павличко костенко драч гончаренко кулик лисенко сидоренко
`);

// Given names and surnames that are also ordinary words or places: they count as names only
// after a cue ("my son Mark", "regards, Grace"), after a title, or beside another part of the
// name ("Mark Smith"), never alone.
export const AMBIGUOUS = new Set(
  words(`
will bill mark grant frank ray art jack max sandy pat gene guy dean lance chase hunter drew miles rob bob
don jean penny norm victor grace rose ruby amber heather holly daisy dawn april may june faith hope joy
summer carol lily christian austin jordan victoria charlotte georgia sydney florence madison brandon
carter mason cooper parker baker taylor walker turner hall cook reed brooks bailey howard ross foster
bell wood hill stone king long price rice ford banks fox lane young white brown green black gray grey
miller wells freeman webb hunt holmes palmer arnold pierce knight carpenter chapman wheeler harper
burke franklin jacobs lynch reid newman potter fischer wolfe singh patel fisher butler gordon porter
warren spencer hudson curtis lloyd doyle newton manning walton goodman goodwin chandler stanley
norris ramsey flynn quinn lowe blair nick
надія віра любов слава роман лев лука марко зоя мирон злата майя ярема мороз вовк сорока коваль
бондар швець гончар мельник кравець малик франко мирний кулик лисенко
  `),
);
