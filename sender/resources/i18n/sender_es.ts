<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="ko_KR">
<context>
    <name>orva::sender::SenderWindow</name>
    <message>
        <source>소리 없음</source>
        <translation>sin sonido</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: 이 컴퓨터의 mDNS 서비스(avahi-daemon)가 실행 중이 아닙니다</source>
        <translation>Enviando: %1 · no se puede anunciar a ORVA: el servicio mDNS (avahi-daemon) no se está ejecutando en este equipo</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: %2</source>
        <translation>Enviando: %1 · no se puede anunciar a ORVA: %2</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 이 컴퓨터의 소리를 가져올 수 없어 소리 없이 보냅니다: %2</source>
        <translation>Enviando: %1 · sin sonido, no se puede capturar el sonido de este equipo: %2</translation>
    </message>
    <message>
        <source>avahi-daemon을 시작하면 (sudo systemctl enable --now avahi-daemon) 같은 네트워크의 ORVA 목록에 나타납니다.</source>
        <translation>Inicie avahi-daemon (sudo systemctl enable --now avahi-daemon) y esta fuente aparecerá en la lista de ORVA de la misma red.</translation>
    </message>
    <message>
        <source>알리지 못하는 동안에는 ORVA 목록에 나오지 않습니다. avahi-daemon이 실행 중인지, 시스템 로그에 오류가 있는지 확인하세요.</source>
        <translation>Mientras no se anuncie, esta fuente no aparece en la lista de ORVA. Compruebe que avahi-daemon se está ejecutando y busque errores en el registro del sistema.</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 화면</source>
        <translation>Pantalla elegida en el diálogo de compartir</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 창</source>
        <translation>Ventana elegida en el diálogo de compartir</translation>
    </message>
    <message>
        <source>영역 지정 (화면 공유 창에서 고른 화면)</source>
        <translation>Región (de la pantalla elegida en el diálogo de compartir)</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>보낼 화면</source>
        <translation>Pantalla a enviar</translation>
    </message>
    <message>
        <source>너비 </source>
        <translation>Ancho </translation>
    </message>
    <message>
        <source>높이 </source>
        <translation>Alto </translation>
    </message>
    <message>
        <source>이름</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>ORVA의 입력 목록에 보이는 이름입니다. 비워 두면 'PC 이름 - 화면 번호'를 씁니다.</source>
        <translation>El nombre que aparece en la lista de entradas de ORVA. Déjelo vacío para usar «nombre del equipo - Pantalla número».</translation>
    </message>
    <message>
        <source>프레임 속도</source>
        <translation>Fotogramas/s</translation>
    </message>
    <message>
        <source>해상도</source>
        <translation>Resolución</translation>
    </message>
    <message>
        <source>원본</source>
        <translation>Nativa</translation>
    </message>
    <message>
        <source>1920×1080보다 큰 화면을 줄여서 보냅니다 (네트워크 사용량이 줄어듭니다).</source>
        <translation>Las pantallas de más de 1920×1080 se reducen antes de enviarse (menos tráfico de red).</translation>
    </message>
    <message>
        <source>이 컴퓨터의 소리도 보내기</source>
        <translation>Enviar también el sonido de este equipo</translation>
    </message>
    <message>
        <source>컴퓨터를 켜면 자동으로 실행</source>
        <translation>Iniciar al encender el equipo</translation>
    </message>
    <message>
        <source>고급</source>
        <translation>Avanzado</translation>
    </message>
    <message>
        <source>이 ORVA에서만 보이기</source>
        <translation>Mostrar solo en este ORVA</translation>
    </message>
    <message>
        <source>모든 ORVA (비워 두기)</source>
        <translation>Todos los ORVA (dejar vacío)</translation>
    </message>
    <message>
        <source>받을 ORVA가 있는 컴퓨터의 이름을 적으면 다른 ORVA의 목록에는 나오지 않습니다. 보안 기능은 아닙니다: 주소를 아는 OMT 프로그램은 여전히 받을 수 있습니다.</source>
        <translation>Escriba el nombre del equipo donde se ejecuta el ORVA receptor y los demás ORVA no mostrarán esta fuente. No es una función de seguridad: un programa OMT que conozca la dirección podrá seguir recibiéndola.</translation>
    </message>
    <message>
        <source>macOS에서 화면을 보내려면 '화면 및 시스템 오디오 녹음' 권한이 필요합니다. 아래 버튼을 누르고 시스템 설정에서 'ORVA 화면 보내기'를 켠 뒤, 이 앱을 다시 실행하세요.</source>
        <translation>Para enviar la pantalla, macOS necesita el permiso «Grabación de pantalla y audio del sistema». Pulse el botón de abajo, active «ORVA Riradi Dezuro» en Ajustes del Sistema y vuelva a abrir esta app.</translation>
    </message>
    <message>
        <source>권한 요청</source>
        <translation>Solicitar permiso</translation>
    </message>
    <message>
        <source>시스템 설정 열기</source>
        <translation>Abrir Ajustes del Sistema</translation>
    </message>
    <message>
        <source>시스템 언어</source>
        <translation>Idioma del sistema</translation>
    </message>
    <message>
        <source>정보</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>디스플레이 %1 (%2×%3)</source>
        <translation>Pantalla %1 (%2×%3)</translation>
    </message>
    <message>
        <source>창: %1</source>
        <translation>Ventana: %1</translation>
    </message>
    <message>
        <source>영역 지정 (디스플레이 %1)</source>
        <translation>Región (pantalla %1)</translation>
    </message>
    <message>
        <source>창: %1 (열려 있지 않음)</source>
        <translation>Ventana: %1 (no abierta)</translation>
    </message>
    <message>
        <source>자동 실행을 바꿀 수 없습니다: %1</source>
        <translation>No se pudo cambiar el inicio automático: %1</translation>
    </message>
    <message>
        <source>멈춤</source>
        <translation>Detenido</translation>
    </message>
    <message>
        <source>정지 화면</source>
        <translation>Imagen fija</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 디스플레이 %1의 연결이 끊겼습니다. 다시 연결되면 이어서 보냅니다.</source>
        <translation>Enviando una imagen fija: la pantalla %1 que se enviaba se ha desconectado. El envío continúa cuando se vuelva a conectar.</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 창 '%1'이(가) 닫혔습니다. 같은 제목의 창이 열리면 이어서 보냅니다.</source>
        <translation>Enviando una imagen fija: la ventana «%1» que se enviaba se ha cerrado. El envío continúa cuando se abra una ventana con el mismo título.</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 화면을 가져올 수 없습니다: %1</source>
        <translation>Enviando una imagen fija: no se puede capturar la pantalla: %1</translation>
    </message>
    <message>
        <source>디스플레이 %1 (연결되어 있지 않음)</source>
        <translation>Pantalla %1 (no conectada)</translation>
    </message>
    <message>
        <source>방송 중</source>
        <translation>Al aire</translation>
    </message>
    <message>
        <source>보내는 중</source>
        <translation>Enviando</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중 · 방송 중</source>
        <translation>● Enviando a ORVA · Al aire</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중</source>
        <translation>● Enviando a ORVA</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>Detener envío</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>Iniciar envío</translation>
    </message>
    <message>
        <source>시작할 수 없습니다: %1</source>
        <translation>No se puede iniciar: %1</translation>
    </message>
    <message>
        <source>화면을 가져오는 데 문제가 있습니다: %1</source>
        <translation>Hay un problema al capturar la pantalla: %1</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 곳 %2 · %3×%4 · %5 fps · %6 Mbps</source>
        <translation>Enviando: %1 · receptores %2 · %3×%4 · %5 fps · %6 Mbps</translation>
    </message>
    <message>
        <source>ORVA에서 방송 중</source>
        <translation>al aire en ORVA</translation>
    </message>
    <message>
        <source>ORVA 미리보기에 있음</source>
        <translation>en la vista previa de ORVA</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 ORVA를 기다리는 중</source>
        <translation>Enviando: %1 · esperando un ORVA receptor</translation>
    </message>
    <message>
        <source>'보내기 시작'을 누르면 같은 네트워크의 ORVA 입력 목록에 이 화면이 나타납니다.</source>
        <translation>Pulse «Iniciar envío» y esta pantalla aparecerá en la lista de entradas de ORVA en la misma red.</translation>
    </message>
    <message>
        <source>ORVA에 보이지 않으면: 두 컴퓨터가 같은 네트워크인지, 방화벽이 'ORVA Riradi Dezuro'를 허용했는지 확인하세요.</source>
        <translation>¿No aparece en ORVA? Compruebe que ambos equipos están en la misma red y que el cortafuegos permite «ORVA Riradi Dezuro».</translation>
    </message>
    <message>
        <source>연결 끊기</source>
        <translation>Desconectar</translation>
    </message>
    <message>
        <source>이 PC를 ORVA 계정에서 끊을까요? ORVA의 [내 기기] 목록에서 사라지고, 다시 쓰려면 기기 PIN을 다시 넣어야 합니다.</source>
        <translation>¿Desconectar este PC de la cuenta de ORVA? Desaparecerá de [Mis dispositivos] en ORVA y, para volver a usarlo, tendrá que introducir de nuevo el PIN del dispositivo.</translation>
    </message>
    <message>
        <source>내 ORVA에 연결</source>
        <translation>Conectar con mi ORVA</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC의 연결을 해제했습니다. 다시 쓰려면 기기 PIN을 다시 넣으세요.</source>
        <translation>ORVA ha quitado este PC. Para volver a usarlo, introduzca de nuevo el PIN del dispositivo.</translation>
    </message>
    <message>
        <source>기기 PIN을 한 번 넣으면 이 PC가 ORVA의 입력 추가 › ORVA PC 캡처 › [내 기기]에 나타나고, ORVA에서 고르면 바로 보내기 시작합니다.</source>
        <translation>Introduzca una vez el PIN del dispositivo y este PC aparecerá en ORVA en Añadir entrada › Captura de PC ORVA › [Mis dispositivos]; cuando ORVA lo elija, empezará a enviar al instante.</translation>
    </message>
    <message>
        <source>연결됨: ORVA 계정</source>
        <translation>Conectado: cuenta de ORVA</translation>
    </message>
    <message>
        <source>연결됨: %1 계정의 ORVA</source>
        <translation>Conectado: ORVA de %1</translation>
    </message>
    <message>
        <source>ORVA 설정 › 내 기기에 있는 8자리 기기 PIN (QR 옆 6자리 식별 코드와 다릅니다)</source>
        <translation>El PIN del dispositivo de 8 caracteres en Configuración de ORVA › Mis dispositivos (no el código de conexión de 6 caracteres junto a un código QR)</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 받고 있습니다. ORVA에서 입력을 지우면 보내기 전 상태로 돌아갑니다.</source>
        <translation>ORVA está recibiendo este PC. Si se elimina la entrada en ORVA, volverá al estado anterior.</translation>
    </message>
    <message>
        <source>ORVA가 내 기기 목록을 보고 있습니다 (몇 초마다 이 화면의 작은 미리보기를 보냅니다).</source>
        <translation>ORVA está mirando su lista de dispositivos (cada pocos segundos se envía una pequeña vista previa de esta pantalla).</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC를 고르면 바로 보내기 시작합니다. 같은 네트워크에서만 됩니다.</source>
        <translation>Cuando ORVA elija este PC, empezará a enviar al instante. Solo en la misma red.</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결하는 중…</source>
        <translation>Conectando con el servidor de ORVA…</translation>
    </message>
    <message>
        <source>연결하는 중…</source>
        <translation>Conectando…</translation>
    </message>
    <message>
        <source>연결</source>
        <translation>Conectar</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기 %1</source>
        <translation>ORVA Riradi Dezuro %1</translation>
    </message>
    <message>
        <source>이 컴퓨터의 화면을 Open Media Transport(OMT)로 같은 네트워크의 ORVA에 보냅니다.</source>
        <translation>Envía la pantalla de este equipo a ORVA en la misma red mediante Open Media Transport (OMT).</translation>
    </message>
</context>
<context>
    <name>orva::sender::main</name>
    <message>
        <source>열기</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>Iniciar envío</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>Detener envío</translation>
    </message>
    <message>
        <source>끝내기</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>ORVA로 송출 중 (받는 곳 %1)</source>
        <translation>Enviando a ORVA (receptores: %1)</translation>
    </message>
    <message>
        <source>보내는 중 (받는 곳 %1)</source>
        <translation>Enviando (receptores: %1)</translation>
    </message>
    <message>
        <source>정지 화면 (디스플레이 연결 끊김)</source>
        <translation>Imagen fija (pantalla desconectada)</translation>
    </message>
    <message>
        <source>정지 화면 (창 닫힘)</source>
        <translation>Imagen fija (ventana cerrada)</translation>
    </message>
    <message>
        <source>정지 화면 (화면을 가져올 수 없음)</source>
        <translation>Imagen fija (no se puede capturar la pantalla)</translation>
    </message>
    <message>
        <source>ORVA로 송출 중: ORVA에서 이 PC를 골랐습니다.</source>
        <translation>Enviando a ORVA: ORVA ha elegido este PC.</translation>
    </message>
</context>
<context>
    <name>orva::sender::OrvaLink</name>
    <message>
        <source>기기 PIN은 8자리입니다 (숫자 0·1과 글자 O·I·L은 쓰지 않습니다).</source>
        <translation>Un PIN de dispositivo tiene 8 caracteres (nunca los dígitos 0 y 1 ni las letras O, I y L).</translation>
    </message>
    <message>
        <source>ORVA 서버가 제때 답하지 않았습니다. 잠시 뒤에 다시 하세요.</source>
        <translation>El servidor de ORVA no respondió a tiempo. Vuelva a intentarlo en un momento.</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결할 수 없습니다. 인터넷 연결을 확인하세요.</source>
        <translation>No se puede conectar con el servidor de ORVA. Compruebe la conexión a Internet.</translation>
    </message>
    <message>
        <source>ORVA 서버 오류 (%1)</source>
        <translation>Error del servidor de ORVA (%1)</translation>
    </message>
    <message>
        <source>이 PIN을 가진 계정이 없습니다. ORVA 설정 › 내 기기의 8자리 기기 PIN을 확인하세요.</source>
        <translation>Ninguna cuenta tiene este PIN. Compruebe el PIN de 8 caracteres en Configuración de ORVA › Mis dispositivos.</translation>
    </message>
    <message>
        <source>이 계정에 연결된 기기가 너무 많습니다. ORVA 설정 › 내 기기에서 쓰지 않는 기기를 해제하세요.</source>
        <translation>Esta cuenta tiene demasiados dispositivos conectados. Quite uno que ya no use en Configuración de ORVA › Mis dispositivos.</translation>
    </message>
    <message>
        <source>너무 많이 시도했습니다. %1분 뒤에 다시 하세요.</source>
        <translation>Demasiados intentos. Vuelva a intentarlo en %1 min.</translation>
    </message>
    <message>
        <source>이 PC에 연결 정보를 저장할 수 없습니다: %1</source>
        <translation>No se puede guardar la conexión en este PC: %1</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 골랐지만 보내기를 시작할 수 없습니다: %1</source>
        <translation>ORVA ha elegido este PC, pero no se puede iniciar el envío: %1</translation>
    </message>
    <message>
        <source>%1은(는) 쓸 수 있는 주소가 아닙니다</source>
        <translation>%1 no es una dirección válida</translation>
    </message>
    <message>
        <source>%1은(는) 암호화되지 않았고 이 PC에 있지도 않습니다</source>
        <translation>%1 no está cifrada y no está en este PC</translation>
    </message>
    <message>
        <source>%1: %2 주소만 쓸 수 있습니다</source>
        <translation>%1: solo se pueden usar direcciones %2</translation>
    </message>
    <message>
        <source>ORVA 서버 주소가 기기 키를 보내기에 안전하지 않습니다: %1</source>
        <translation>La dirección del servidor de ORVA no es segura para la clave del dispositivo: %1</translation>
    </message>
    <message>
        <source>ORVA 릴레이 주소가 이 기기에 안전하지 않습니다: %1</source>
        <translation>La dirección del relé de ORVA no es segura para este dispositivo: %1</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다.</source>
        <translation>El proxy %1 rechazó la conexión.</translation>
    </message>
    <message>
        <source>407: 사용자 이름과 암호가 필요합니다</source>
        <translation>407: se necesitan credenciales</translation>
    </message>
    <message>
        <source>403: 허용되지 않습니다</source>
        <translation>403: no permitido</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다 (%2).</source>
        <translation>El proxy %1 rechazó la conexión (%2).</translation>
    </message>
    <message>
        <source>이 프로그램은 프록시 %1을(를) 쓸 수 없습니다 (%2에서 설정).</source>
        <translation>Este programa no puede usar el proxy %1 (definido en %2).</translation>
    </message>
    <message>
        <source>프록시 %1에 연결할 수 없습니다. 프록시 설정을 확인하세요.</source>
        <translation>No se puede conectar con el proxy %1. Compruebe la configuración del proxy.</translation>
    </message>
</context>
<context>
    <name>orva::sender::SenderSettings</name>
    <message>
        <source>%1 - 화면 %2</source>
        <translation>%1 - Pantalla %2</translation>
    </message>
</context>
<context>
    <name>ProcessLoopback</name>
    <message>
        <source>사운드 서버에 연결할 수 없습니다 (%1)</source>
        <translation>No se puede conectar con el servidor de sonido (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 출력 장치의 모니터를 열지 않습니다</source>
        <translation>El servidor de sonido no abre el monitor de la salida</translation>
    </message>
    <message>
        <source>사운드 서버가 응답하지 않습니다</source>
        <translation>El servidor de sonido no responde</translation>
    </message>
    <message>
        <source>기본 출력 장치의 모니터를 열 수 없습니다 (%1)</source>
        <translation>No se puede abrir el monitor de la salida predeterminada (%1)</translation>
    </message>
    <message>
        <source>오디오 형식을 열 수 없습니다 (%1)</source>
        <translation>No se puede abrir el formato de audio (%1)</translation>
    </message>
    <message>
        <source>캡처를 시작할 수 없습니다 (%1)</source>
        <translation>No se puede iniciar la captura (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 멈췄습니다</source>
        <translation>el servidor de sonido se ha detenido</translation>
    </message>
    <message>
        <source>사운드 서버가 연결을 받지 않습니다</source>
        <translation>el servidor de sonido rechaza la conexión</translation>
    </message>
    <message>
        <source>그런 장치나 서버가 없습니다</source>
        <translation>no existe ese dispositivo o servidor</translation>
    </message>
    <message>
        <source>사운드 서버가 녹음을 끊었습니다</source>
        <translation>el servidor de sonido terminó la grabación</translation>
    </message>
    <message>
        <source>사운드 서버가 접근을 막았습니다</source>
        <translation>el servidor de sonido deniega el acceso</translation>
    </message>
    <message>
        <source>사운드 서버가 제때 답하지 않습니다</source>
        <translation>el servidor de sonido no respondió a tiempo</translation>
    </message>
    <message>
        <source>사운드 서버와의 연결이 끊어졌습니다 (%1). 다시 연결하는 중…</source>
        <translation>Se perdió la conexión con el servidor de sonido (%1); reconectando…</translation>
    </message>
    <message>
        <source>녹음이 끊어졌습니다 (%1). 다시 여는 중…</source>
        <translation>La grabación se interrumpió (%1); abriéndola de nuevo…</translation>
    </message>
    <message>
        <source>시스템 소리를 보내려면 PulseAudio 또는 PipeWire가 필요합니다</source>
        <translation>Para enviar el sonido del equipo se necesita PulseAudio o PipeWire</translation>
    </message>
    <message>
        <source>프로세스 루프백을 시작할 수 없습니다 (%1, Windows 10 2004 이상 필요)</source>
        <translation>No se puede iniciar el loopback de procesos (%1, requiere Windows 10 2004 o posterior)</translation>
    </message>
    <message>
        <source>Windows 오디오가 응답하지 않습니다</source>
        <translation>El audio de Windows no responde</translation>
    </message>
    <message>
        <source>프로세스 루프백 장치를 열 수 없습니다 (%1)</source>
        <translation>No se puede abrir el dispositivo de loopback de procesos (%1)</translation>
    </message>
    <message>
        <source>Windows 오디오가 프로세스 루프백 장치를 열지 않습니다</source>
        <translation>El audio de Windows no abre el dispositivo de loopback de procesos</translation>
    </message>
    <message>
        <source>기본 출력 장치를 열 수 없습니다 (%1)</source>
        <translation>No se puede abrir el dispositivo de salida predeterminado (%1)</translation>
    </message>
    <message>
        <source>오디오 장치가 없어졌거나 바뀌었습니다</source>
        <translation>el dispositivo de audio se quitó o cambió</translation>
    </message>
    <message>
        <source>Windows 오디오 서비스가 실행 중이 아닙니다</source>
        <translation>el servicio de audio de Windows no se está ejecutando</translation>
    </message>
    <message>
        <source>장치가 이 오디오 형식을 받지 않습니다</source>
        <translation>el dispositivo no acepta este formato de audio</translation>
    </message>
    <message>
        <source>다른 프로그램이 장치를 혼자 쓰고 있습니다</source>
        <translation>otro programa está usando el dispositivo en exclusiva</translation>
    </message>
    <message>
        <source>출력 장치가 없습니다</source>
        <translation>no hay ningún dispositivo de salida</translation>
    </message>
    <message>
        <source>이 장치에서는 소리를 녹음할 수 없습니다</source>
        <translation>no se puede grabar sonido de este dispositivo</translation>
    </message>
    <message>
        <source>Windows 오디오 오류</source>
        <translation>error del audio de Windows</translation>
    </message>
</context>
<context>
    <name>orva::sender::PortalCapture</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>Sin bus de sesión no se puede usar el portal para compartir pantalla</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌습니다. 다시 연결하는 중… (%1)</source>
        <translation>Se perdió la transmisión del uso compartido de pantalla; reconectando… (%1)</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌고 다시 연결할 수 없습니다: %1</source>
        <translation>Se perdió la transmisión del uso compartido de pantalla y no se puede reconectar: %1</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2)을 벗어나, 화면 안에 있는 부분만 보냅니다</source>
        <translation>La región elegida sobrepasa la pantalla compartida (%1×%2); solo se envía la parte que está en la pantalla</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2) 밖에 있어 마지막 그림을 계속 보냅니다</source>
        <translation>La región elegida queda fuera de la pantalla compartida (%1×%2); se sigue enviando la última imagen</translation>
    </message>
    <message>
        <source>PipeWire 화면 스트림을 열 수 없습니다: %1</source>
        <translation>No se puede abrir la transmisión de pantalla de PipeWire: %1</translation>
    </message>
</context>
<context>
    <name>orva::sender::wayland::ScreenCastPortal</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>Sin bus de sesión no se puede usar el portal para compartir pantalla</translation>
    </message>
    <message>
        <source>화면 공유 포털(org.freedesktop.portal.ScreenCast)이 없습니다: %1</source>
        <translation>No hay portal para compartir pantalla (org.freedesktop.portal.ScreenCast): %1</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 창을 고를 수 없습니다</source>
        <translation>El uso compartido de este escritorio no permite elegir una ventana</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 화면을 고를 수 없습니다</source>
        <translation>El uso compartido de este escritorio no permite elegir una pantalla</translation>
    </message>
    <message>
        <source>화면 공유 포털 오류: %1</source>
        <translation>Error del portal para compartir pantalla: %1</translation>
    </message>
    <message>
        <source>화면 공유가 취소되었습니다</source>
        <translation>Se canceló el uso compartido de pantalla</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 거부했습니다</source>
        <translation>El escritorio rechazó el uso compartido de pantalla</translation>
    </message>
    <message>
        <source>화면 공유 포털이 보낼 화면을 주지 않았습니다</source>
        <translation>El portal para compartir pantalla no entregó ninguna pantalla</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 끝냈습니다</source>
        <translation>El escritorio terminó el uso compartido de pantalla</translation>
    </message>
</context>
</TS>
